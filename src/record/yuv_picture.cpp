/*
 * Converts a picture two rows at a time: each pair of rows gives two rows of luma and one row of
 * chroma. The row bodies work on eight samples at once and finish the rest one by one with the
 * same integer formula, so where the vector part ends does not show in the output. The same bodies
 * are built into a plain and an AVX2 table, and Kernels chooses between them for each picture.
 */
#include "record/yuv_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "scale/vector_kernels.h"

namespace {

// BT.709 in 16-bit fixed point, scaled to the limited range (219 steps of luma, 224 of
// chroma). Each row of chroma weights sums to zero, so a grey is exactly 128.
constexpr int32_t kYr = 11966, kYg = 40255, kYb = 4064;
// The weights keep chroma within a byte without clamping. Over four pixels a channel sums to at
// most 1020, so pure blue gives U = (28785 * 1020 + kCOffset) >> 18 = 240, and pure yellow gives
// 16.
constexpr int32_t kUr = -6596, kUg = -22189, kUb = 28785;
constexpr int32_t kVr = 28785, kVg = -26146, kVb = -2639;
// The added half makes the shift round to nearest. Black gives 16, and white gives (56285 * 255 +
// kYOffset) >> 16 = 235.
constexpr int32_t kYOffset = (16 << 16) + (1 << 15);
// Chroma is taken from the sum of four pixels: two bits more to shift away.
constexpr int32_t kCOffset = (128 << 18) + (1 << 17);

VKMAG_INLINE void Channels(const uint32_t* p, I32x8* r, I32x8* g, I32x8* b) {
  U32x8 v;
  // The copy allows any alignment of the source; the masks below drop the unused top byte.
  std::memcpy(&v, p, sizeof v);
  *r = __builtin_convertvector((v >> 16) & 255u, I32x8);
  *g = __builtin_convertvector((v >> 8) & 255u, I32x8);
  *b = __builtin_convertvector(v & 255u, I32x8);
}

// Adds neighbours and keeps their order: a0+a1, a2+a3 and so on, then b0+b1 up to b6+b7.
VKMAG_INLINE I32x8 Pairs(I32x8 a, I32x8 b) {
  return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14) +
         __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
}

VKMAG_INLINE void Store8(uint8_t* to, I32x8 v) {
  // The conversion keeps the low byte and does not saturate, so values must already lie in 0 to
  // 255.
  const U8x8 bytes = __builtin_convertvector(v, U8x8);
  std::memcpy(to, &bytes, sizeof bytes);
}

VKMAG_INLINE uint8_t Luma(uint32_t p) {
  const int32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return static_cast<uint8_t>((kYr * r + kYg * g + kYb * b + kYOffset) >> 16);
}

VKMAG_INLINE void LumaRowBody(const uint32_t* src, uint8_t* y, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    I32x8 r, g, b;
    Channels(src + i, &r, &g, &b);
    Store8(y + i, (kYr * r + kYg * g + kYb * b + kYOffset) >> 16);
  }
  for (; i < n; ++i) y[i] = Luma(src[i]);
}

// One row of chroma from source rows `a` and `b` (the same row when the picture ends
// on an odd one).
VKMAG_INLINE void ChromaRowBody(const uint32_t* a, const uint32_t* b, uint8_t* u, uint8_t* v,
                                int width) {
  // Only whole pairs go through the vector loop: eight pairs read 16 pixels of each row, which
  // must not pass the end of the row.
  const int pairs = width / 2;
  int j = 0;
  for (; j + 8 <= pairs; j += 8) {
    I32x8 r0, g0, b0, r1, g1, b1, r2, g2, b2, r3, g3, b3;
    Channels(a + 2 * j, &r0, &g0, &b0);
    Channels(a + 2 * j + 8, &r1, &g1, &b1);
    Channels(b + 2 * j, &r2, &g2, &b2);
    Channels(b + 2 * j + 8, &r3, &g3, &b3);
    // The two rows are added first and then neighbouring columns, so each lane holds the sum of
    // one 2x2 block. The division by four is part of the shift by 18.
    const I32x8 r = Pairs(r0 + r2, r1 + r3), g = Pairs(g0 + g2, g1 + g3),
                bl = Pairs(b0 + b2, b1 + b3);
    Store8(u + j, (kUr * r + kUg * g + kUb * bl + kCOffset) >> 18);
    Store8(v + j, (kVr * r + kVg * g + kVb * bl + kCOffset) >> 18);
  }
  // Rounding up covers an odd last column. A width of 5 gives 3 samples, and the last reads column
  // 4 twice, so the sum still has four terms.
  const int samples = (width + 1) / 2;
  for (; j < samples; ++j) {
    const int x0 = 2 * j, x1 = std::min(2 * j + 1, width - 1);
    int32_t r = 0, g = 0, bl = 0;
    for (uint32_t p : {a[x0], a[x1], b[x0], b[x1]}) {
      r += (p >> 16) & 255;
      g += (p >> 8) & 255;
      bl += p & 255;
    }
    u[j] = static_cast<uint8_t>((kUr * r + kUg * g + kUb * bl + kCOffset) >> 18);
    v[j] = static_cast<uint8_t>((kVr * r + kVg * g + kVb * bl + kCOffset) >> 18);
  }
}

struct YuvKernelTable {
  void (*luma)(const uint32_t*, uint8_t*, int);
  void (*chroma)(const uint32_t*, const uint32_t*, uint8_t*, uint8_t*, int);
};

void LumaRowPlain(const uint32_t* src, uint8_t* y, int n) {
  LumaRowBody(src, y, n);
}
void ChromaRowPlain(const uint32_t* a, const uint32_t* b, uint8_t* u, uint8_t* v, int width) {
  ChromaRowBody(a, b, u, v, width);
}
const YuvKernelTable kPlain = {LumaRowPlain, ChromaRowPlain};

#ifdef VKMAG_HAVE_AVX2_BUILD
VKMAG_AVX2 void LumaRowAvx2(const uint32_t* src, uint8_t* y, int n) {
  LumaRowBody(src, y, n);
}
VKMAG_AVX2 void ChromaRowAvx2(const uint32_t* a, const uint32_t* b, uint8_t* u, uint8_t* v,
                              int width) {
  ChromaRowBody(a, b, u, v, width);
}
const YuvKernelTable kAvx2 = {LumaRowAvx2, ChromaRowAvx2};
#endif

const YuvKernelTable* Kernels(YuvKernels which) {
#ifdef VKMAG_HAVE_AVX2_BUILD
  // The AVX2 functions may only be reached after the CPU check, since their instructions would
  // fault elsewhere. Best falls back to plain; Plain skips the check.
  return which == YuvKernels::Best && CpuHasAvx2() ? &kAvx2 : &kPlain;
#else
  (void)which;
  return &kPlain;
#endif
}

}  // namespace

// The chroma planes need room for (width + 1) / 2 samples in each of (height + 1) / 2 rows. An
// empty picture leaves the planes untouched.
void ConvertToYuv420(const uint32_t* pixels, int width, int height, int pitchPx,
                     const YuvPlanes& out, YuvKernels kernels) {
  if (width <= 0 || height <= 0) return;
  const YuvKernelTable* k = Kernels(kernels);
  for (int y = 0; y < height; y += 2) {
    const uint32_t* a = pixels + static_cast<size_t>(y) * pitchPx;
    // At an odd height the last row stands in for its missing partner in the chroma, and its luma
    // is written once.
    const uint32_t* b = y + 1 < height ? a + pitchPx : a;
    k->luma(a, out.y + static_cast<ptrdiff_t>(y) * out.yPitch, width);
    if (y + 1 < height) k->luma(b, out.y + static_cast<ptrdiff_t>(y + 1) * out.yPitch, width);
    k->chroma(a, b, out.u + static_cast<ptrdiff_t>(y / 2) * out.uPitch,
              out.v + static_cast<ptrdiff_t>(y / 2) * out.vPitch, width);
  }
}
