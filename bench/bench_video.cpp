// The cost of the heaviest pass of the main screen against one plain frame copy: the whole
// background dirty, the colour-keyed page over it, the pointer on top, and the whole frame
// copied to a linear frame buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "platform/vbe_card.h"
#include "video/btm.h"
#include "video/video.h"

namespace {

constexpr size_t kFrameBytes = 640 * 480 * 2;

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<uint8_t> from(kFrameBytes, 0x5A), to(kFrameBytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_FrameMemcpy);

void Fill(BtmPicture& p, uint32_t seed, bool holes) {
  uint32_t v = seed;
  size_t n = static_cast<size_t>(p.width()) * p.height();
  for (size_t i = 0; i < n; ++i) {
    v = v * 1103515245u + 12345u;
    uint16_t px = static_cast<uint16_t>(v >> 16);
    // Text on a page is sparse: most of it is the key colour.
    p.pixels()[i] = holes && (v >> 28) < 11 ? 0 : (px | 1);
  }
}

void BM_HeaviestPass(benchmark::State& state) {
  Machine pc;  // no host: the retrace only counts the frame
  VbeCard card(pc);
  CVideo video(pc);
  if (!video.Init()) {
    state.SkipWithError("Init failed");
    return;
  }
  BtmPicture background(640, 480), page(640, 320), pointer(32, 32);
  Fill(background, 1, false);
  Fill(page, 2, true);
  Fill(pointer, 3, true);
  int32_t bg = video.CreateCentredSprite(background.data(), SPRITE_VISIBLE);
  video.CreateSprite(page.data(), Point{0, 80}, 5, SPRITE_VISIBLE | SPRITE_KEYED);
  int32_t arrow =
      video.CreateSprite(pointer.data(), Point{300, 200}, 10, SPRITE_VISIBLE | SPRITE_KEYED);
  int x = 0;
  for (auto _ : state) {
    video.RedrawSprite(bg);  // the lens step: the whole background dirty
    video.MoveSprite(arrow, Point{300 + (x++ & 63), 200});
    video.UpdateScreen();
    benchmark::DoNotOptimize(card.VideoMemory());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_HeaviestPass);

}  // namespace
