#include "pages/glass.h"

#include <cstddef>

#include "resource/resource.h"
#include "video/btm.h"

namespace {

// The farthest sample: window at (319, 159), map cell (319, 159) holding 255.
constexpr uint32_t kLargestIndex =
    (kLensRows - 1 + kLensRows - 1) * kGlassSourceStride + (kLensColumns - 1) * 2 + 255;
constexpr uint32_t kSourcePixels = kGlassSourceStride * kGlassSourceRows;
static_assert(kLargestIndex < kSourcePixels, "a 640 x 320 source covers every sample");
static_assert(kLensSourceBytes == 4 + 2 * static_cast<uint64_t>(kSourcePixels));

}  // namespace

void CGlass::Init(CResource& res, uint16_t* targetPixels) {
  resources = &res;
  target = targetPixels;
  uint32_t size = 0;
  lensMap = res.Load(kLensMapName, &size);
  if (!lensMap || size < kLensMapBytes) res.FailEntry(kLensMapName);
  size = 0;
  source = res.Load(kLensSourceName, &size);
  if (!source || size < kLensSourceBytes) res.FailEntry(kLensSourceName);
  x = 0;
  y = 0;
  dx = 1;
  dy = 1;
}

void CGlass::Step() {
  if (!lensMap || !source || !target) return;
  // DOS: the lens turns only once it has stepped past an edge, so each edge position is
  // drawn on two passes in a row.
  if (x >= kLensColumns) {
    x = kLensColumns - 1;
    dx = -1;
  } else if (x < 0) {
    x = 0;
    dx = 1;
  }
  if (y >= kLensRows) {
    y = kLensRows - 1;
    dy = -1;
  } else if (y < 0) {
    y = 0;
    dy = 1;
  }
  RenderLens(BtmPixels(source) + y * kGlassSourceStride + x,
             target + kGlassFirstRow * kGlassTargetStride);
  x += dx;
  y += dy;
}

void CGlass::RenderLens(const uint16_t* from, uint16_t* to) {
  if (!lensMap) return;
  // There is no gather below AVX2, so the loop is kept scalar but cheap: unsigned indices
  // need no sign extension, and unrolling hides the loop overhead (about half the cost).
  for (size_t r = 0; r < kLensRows; ++r) {
    const uint8_t* __restrict map = lensMap + r * kLensColumns;
    const uint16_t* __restrict in = from + r * kGlassSourceStride;
    uint16_t* __restrict out = to + 2 * r * kGlassTargetStride;
#pragma GCC unroll 8
    for (size_t c = 0; c < kLensColumns; ++c) out[2 * c] = in[c + map[c]];
  }
}

void CGlass::Close() {
  if (!resources) return;
  if (lensMap) resources->Release(kLensMapName);
  if (source) resources->Release(kLensSourceName);
  lensMap = nullptr;
  source = nullptr;
  resources = nullptr;
}
