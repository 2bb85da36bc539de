// The cost of main-screen passes (the heaviest, and one where nothing changes) against one
// plain frame copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/corner_animation.h"
#include "app/main_screen.h"
#include "app/viewer_state.h"
#include "main_screen_rig.h"
#include "resource/resource.h"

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

// The heaviest pass of the main screen, as the reader runs it on the sample magazine: the
// lens steps (the whole background dirty), the corner animation shows a new frame, a lit
// button goes dark, the pointer moves, and the frame is composed and copied to the card.
// The machine has no host, so the retrace only counts the frame.
void BM_HeaviestPass(benchmark::State& state) {
  const std::string sample = std::string(VKMAG_BINARY_DIR) + "/magazine";
  if (!std::filesystem::exists(sample + "/" + kArchiveName)) {
    state.SkipWithError("no sample magazine (build the magazine target)");
    return;
  }
  MainScreenRig rig;
  std::string failed;
  if (!rig.Start(sample, kArchiveName, &failed)) {
    state.SkipWithError(("the sample magazine does not start: " + failed).c_str());
    return;
  }
  ViewerState* s = rig.state.get();
  s->animOn = 1;
  s->highlight = kNoHighlight;
  const int32_t lit = s->sprites[kSprHelpHighlight];
  int64_t n = 0;
  for (auto _ : state) {
    // A new step of a running corner animation is due, and the help button was lit.
    s->animStep = 1 + static_cast<int32_t>(n % (kAnimationSteps - 2));
    s->animHold = 1 << 20;
    s->video.ShowSprite(lit);
    s->highlight = 0;
    rig.driver.SetHardwarePosition(200 + static_cast<int>(n % 200), 200);
    ++n;
    MainLoopPass(*s);
    benchmark::DoNotOptimize(rig.card.FramesShown());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_HeaviestPass);

// A pass of the main screen with nothing changed: the lens off, the corner animation
// resting, no button lit, the pointer still. The copy into the card is included (the
// machine has no host, so the retrace only counts the frame). Goal: at most 0.1x
// BM_FrameMemcpy.
void BM_IdlePass(benchmark::State& state) {
  const std::string sample = std::string(VKMAG_BINARY_DIR) + "/magazine";
  if (!std::filesystem::exists(sample + "/" + kArchiveName)) {
    state.SkipWithError("no sample magazine (build the magazine target)");
    return;
  }
  MainScreenRig rig;
  std::string failed;
  if (!rig.Start(sample, kArchiveName, &failed)) {
    state.SkipWithError(("the sample magazine does not start: " + failed).c_str());
    return;
  }
  ViewerState* s = rig.state.get();
  s->animOn = 0;
  s->highlight = kNoHighlight;
  rig.driver.SetHardwarePosition(300, 200);
  s->animHold = -(1 << 20);
  MainLoopPass(*s);  // the first frame, and the pointer at rest
  for (auto _ : state) {
    s->animHold = -(1 << 20);  // the corner animation shows no new frame
    MainLoopPass(*s);
    benchmark::DoNotOptimize(rig.card.FramesShown());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_IdlePass);

}  // namespace
