// The cost of the heaviest pass of the main screen against one plain frame copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/corner_animation.h"
#include "app/main_screen.h"
#include "app/viewer.h"
#include "app/viewer_state.h"
#include "platform/ims.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/vbe_card.h"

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
  if (!std::filesystem::exists(sample + "/vk_nerol.dat")) {
    state.SkipWithError("no sample magazine (build the magazine target)");
    return;
  }
  Machine pc;
  VbeCard card(pc);
  MouseDriver driver(pc, true);
  auto s = std::make_unique<ViewerState>(pc);
  SoundSetup setup;
  ImsFillDefaults(&setup);
  ImsOptions options;
  options.machine = &pc;
  options.headless = true;
  ImsInitStatus status;
  s->resources.SetFolder(sample);
  if (!ImsInit(&setup, options, &status) || !s->resources.Open("vk_nerol.dat") ||
      !s->mouse.Init() || !s->video.Init()) {
    state.SkipWithError("the sample magazine does not start");
    return;
  }
  s->mouse.Reinit();
  s->docView.LoadFonts(s->resources);
  LoadMainScreenPictures(*s);
  CreateMainScreen(*s);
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
    driver.SetHardwarePosition(200 + static_cast<int>(n % 200), 200);
    ++n;
    MainLoopPass(*s);
    benchmark::DoNotOptimize(card.VideoMemory());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
  s.reset();
  ImsClose();
}
BENCHMARK(BM_HeaviestPass);

}  // namespace
