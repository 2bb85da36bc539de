// Presenting a frame: the SDL host against bare SDL doing the same upload and present, the
// host at window scale 2 with the software renderer, and our scaler on its own. The window
// benchmarks need a display and are skipped without one.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl_host.h"
#include "host/soft_scaler.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"

namespace {

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

std::vector<uint16_t> Screen() {
  std::vector<uint16_t> s(640 * 480);
  for (int i = 0; i < 640 * 480; ++i) s[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
  return s;
}

// Each pass changes a pixel, as a running reader does, so no pass is skipped as unchanged.
void Touch(std::vector<uint16_t>& s, int64_t n) {
  s[static_cast<size_t>(n * 613) % s.size()] ^= 0xFFFF;
}

struct HostRig {
  Machine pc;
  MouseDriver driver{pc};
  std::unique_ptr<SdlHost> host;

  bool Open(int scale, benchmark::State& state) {
    HostOptions o;
    o.scale = scale;
    o.fps = 0;
    host = std::make_unique<SdlHost>(pc, driver, o);
    if (!host->Ready()) {
      state.SkipWithError(host->Error().c_str());
      return false;
    }
    host->VideoModeChanged(true, 640, 480);
    if (!host->WindowOpen()) {
      state.SkipWithError(host->Error().c_str());
      return false;
    }
    return true;
  }
  std::string RendererName() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(SDL_GetRenderer(host->Window()), &info);
    return info.name;
  }
};

void HostPresent(benchmark::State& state, int scale) {
  if (!HaveDisplay()) {
    state.SkipWithError("no display");
    return;
  }
  HostRig rig;
  if (!rig.Open(scale, state)) return;
  auto screen = Screen();
  int64_t n = 0;
  for (auto _ : state) {
    Touch(screen, n++);
    rig.host->Present(screen.data(), 640, 480, 640);
  }
  state.SetLabel(rig.RendererName());
}

// What a plain SDL program does with the same frame: stream the RGB565 texture, let the
// renderer scale it into the window, present, take the events.
void BareSdlPresent(benchmark::State& state, int scale) {
  if (!HaveDisplay()) {
    state.SkipWithError("no display");
    return;
  }
  std::string driver;
  {
    // The renderer the host would pick here, so both sides draw through the same one.
    HostRig rig;
    if (!rig.Open(scale, state)) return;
    driver = rig.RendererName();
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640 * scale, 480 * scale, SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565,
                                                      SDL_TEXTUREACCESS_STREAMING, 640, 480)
                                  : nullptr;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
  if (texture) {
    auto screen = Screen();
    int64_t n = 0;
    for (auto _ : state) {
      Touch(screen, n++);
      SDL_UpdateTexture(texture, nullptr, screen.data(), 640 * 2);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
    }
    state.SetLabel(driver);
  } else {
    state.SkipWithError(SDL_GetError());
  }
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_HostPresent(benchmark::State& state) {
  HostPresent(state, static_cast<int>(state.range(0)));
}
void BM_BareSdlPresent(benchmark::State& state) {
  BareSdlPresent(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_HostPresent)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSdlPresent)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The frame at window scale 2 with only the software renderer: goal under 2 ms.
void BM_HostPresentSoftwareScale2(benchmark::State& state) {
  if (!HaveDisplay()) {
    state.SkipWithError("no display");
    return;
  }
  const char* before = std::getenv("SDL_RENDER_DRIVER");
  std::string saved = before ? before : "";
  setenv("SDL_RENDER_DRIVER", "software", 1);
  HostPresent(state, 2);
  if (before) {
    setenv("SDL_RENDER_DRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_RENDER_DRIVER");
  }
}
BENCHMARK(BM_HostPresentSoftwareScale2)->Unit(benchmark::kMicrosecond);

// The scaler alone, no window: output size and mode.
void BM_SoftScaler(benchmark::State& state) {
  const int outW = static_cast<int>(state.range(0)), outH = static_cast<int>(state.range(1));
  const ScaleMode mode = static_cast<ScaleMode>(state.range(2));
  auto screen = Screen();
  std::vector<uint32_t> out(static_cast<size_t>(outW) * outH);
  SoftScaler scaler;
  PixelRect rect = PictureRect(mode, outW, outH);
  for (auto _ : state) {
    scaler.Scale(screen.data(), 640, 480, 640, out.data(), outW * 4, outW, outH, rect, mode,
                 PixelLayout{});
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SoftScaler)
    ->Args({640, 480, static_cast<int>(ScaleMode::Sharp)})
    ->Args({1280, 960, static_cast<int>(ScaleMode::Sharp)})
    ->Args({1920, 1080, static_cast<int>(ScaleMode::Sharp)})
    ->Args({1920, 1080, static_cast<int>(ScaleMode::Integer)})
    ->Args({1920, 1080, static_cast<int>(ScaleMode::Nearest)})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
