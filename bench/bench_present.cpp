// Presenting a frame through the card and the SDL host, drawn in software (what a machine
// without a usable GPU gets), against the best a bare SDL program can do with the same frame:
// convert it into the window's surface and push the window. And our scaler on its own.
// The window benchmarks need a display; without one they fail (the run exits non-zero).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_screen.h"
#include "app/viewer_state.h"
#include "host/sdl_host.h"
#include "live/peer_pass.h"
#include "main_screen_rig.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/vbe_card.h"
#include "resource/resource.h"
#include "scale/soft_scaler.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kLens = 160;  // the side of the square a lens step changes

bool HaveDisplay(benchmark::State& state) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (w && *w)) return true;
  state.SkipWithError("no display: the present benchmarks need one (Xvfb -noreset)");
  return false;
}

void FillPattern(uint16_t* s, int pitch) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      s[y * pitch + x] = static_cast<uint16_t>((y * kW + x) * 2654435761u >> 16);
    }
  }
}

// The whole frame changes.
void ChangeWhole(uint16_t* s, int pitch, int64_t n) {
  const uint16_t flip = static_cast<uint16_t>(0x0821 * (1 + (n & 7)));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) s[y * pitch + x] ^= flip;
  }
}

// A lens-sized square changes, somewhere else each pass.
void ChangeLens(uint16_t* s, int pitch, int64_t n) {
  int x0 = static_cast<int>(n * 7 % (kW - kLens)), y0 = static_cast<int>(n * 3 % (kH - kLens));
  for (int y = y0; y < y0 + kLens; ++y) {
    for (int x = x0; x < x0 + kLens; ++x) s[y * pitch + x] ^= 0x0821;
  }
}

// The reader's side: a card in the reader's mode, with the SDL host drawing in software; the
// frame is copied in through the linear frame buffer each pass, as the reader does.
struct CardRig {
  Machine pc;
  VbeCard card{pc};
  std::vector<uint16_t> frame = std::vector<uint16_t>(static_cast<size_t>(kW) * kH);
  uint32_t lfb = 0;
  MouseDriver driver{pc};
  std::unique_ptr<SdlHost> host;

  bool Open(int scale, benchmark::State& state) {
    if (!HaveDisplay(state)) return false;
    const char* before = std::getenv("SDL_RENDER_DRIVER");
    std::string saved = before ? before : "";
    setenv("SDL_RENDER_DRIVER", "software", 1);
    HostOptions o;
    o.scale = scale;
    o.fps = 0;
    host = std::make_unique<SdlHost>(pc, driver, o);
    if (before) {
      setenv("SDL_RENDER_DRIVER", saved.c_str(), 1);
    } else {
      unsetenv("SDL_RENDER_DRIVER");
    }
    if (!host->Ready()) {
      state.SkipWithError(host->Error().c_str());
      return false;
    }
    pc.SetHost(host.get());
    RealModeRegs regs;
    regs.set_ax(0x4F02);
    regs.set_bx(0x4111);
    pc.DpmiSimulateRealModeInterrupt(0x10, regs);
    if (!host->WindowOpen() || !host->SoftwareRendering()) {
      state.SkipWithError(("no software window: " + host->Error()).c_str());
      return false;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(host->Window(), &w, &h);
    if (w != kW * scale || h != kH * scale) {
      state.SkipWithError("the display is too small for this scale");
      return false;
    }
    if (!pc.DpmiMapPhysical(card.Settings().lfbPhysical, kW * kH * 2, &lfb)) {
      state.SkipWithError("the card's memory cannot be mapped");
      return false;
    }
    FillPattern(Frame(), kW);
    Show();
    return true;
  }
  uint16_t* Frame() { return frame.data(); }
  void Show() {
    pc.CopyToLinear(lfb, frame.data(), kW * kH * 2);
    pc.Retrace();
  }
};

void Present(benchmark::State& state, void (*change)(uint16_t*, int, int64_t)) {
  const int scale = static_cast<int>(state.range(0));
  CardRig rig;
  if (!rig.Open(scale, state)) return;
  int64_t n = 0;
  for (auto _ : state) {
    change(rig.Frame(), kW, n++);
    rig.Show();
  }
  SDL_Surface* s = SDL_GetWindowSurface(rig.host->Window());
  state.SetLabel(std::string("window surface ") +
                 (s ? SDL_GetPixelFormatName(s->format->format) : "?"));
}

void BM_PresentWhole(benchmark::State& state) {
  Present(state, ChangeWhole);
}
void BM_PresentLensOnly(benchmark::State& state) {
  Present(state, ChangeLens);
}
BENCHMARK(BM_PresentWhole)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentLensOnly)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The best a bare SDL program does with a changing frame: convert it straight into the
// window's surface (through a 640x480 surface of the window's format that SDL stretches,
// pixel for pixel, above scale 1) and push the whole window.
void BM_BareSdlPresent(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  if (!HaveDisplay(state)) return;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kW * scale, kH * scale, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  SDL_Surface* staging =
      surface && scale > 1 ? SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, surface->format->format)
                           : nullptr;
  if (!surface || (scale > 1 && !staging)) {
    state.SkipWithError(SDL_GetError());
  } else {
    std::vector<uint16_t> frame(kW * kH);
    FillPattern(frame.data(), kW);
    int64_t n = 0;
    for (auto _ : state) {
      ChangeWhole(frame.data(), kW, n++);
      surface = SDL_GetWindowSurface(window);
      if (staging) {
        SDL_ConvertPixels(kW, kH, SDL_PIXELFORMAT_RGB565, frame.data(), kW * 2,
                          staging->format->format, staging->pixels, staging->pitch);
        SDL_BlitScaled(staging, nullptr, surface, nullptr);
      } else {
        SDL_ConvertPixels(kW, kH, SDL_PIXELFORMAT_RGB565, frame.data(), kW * 2,
                          surface->format->format, surface->pixels, surface->pitch);
      }
      SDL_UpdateWindowSurface(window);
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
    }
    state.SetLabel(std::string("window surface ") +
                   SDL_GetPixelFormatName(surface->format->format));
  }
  if (staging) SDL_FreeSurface(staging);
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_BareSdlPresent)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// A host on the software path, ready before the display is started so the mode set opens
// its window (null after SkipWithError).
std::unique_ptr<SdlHost> SoftwareHost(Machine& pc, MouseDriver& driver, int scale,
                                      benchmark::State& state) {
  if (!HaveDisplay(state)) return nullptr;
  const char* before = std::getenv("SDL_RENDER_DRIVER");
  std::string saved = before ? before : "";
  setenv("SDL_RENDER_DRIVER", "software", 1);
  HostOptions o;
  o.scale = scale;
  o.fps = 0;
  auto host = std::make_unique<SdlHost>(pc, driver, o);
  if (before) {
    setenv("SDL_RENDER_DRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_RENDER_DRIVER");
  }
  if (!host->Ready()) {
    state.SkipWithError(host->Error().c_str());
    return nullptr;
  }
  pc.SetHost(host.get());
  return host;
}

// What the other programs of a busy machine leave in the caches between two passes of a
// program drawing at 60 Hz: nothing of its own. Written outside the timing, larger than any
// cache of the machine.
class CacheFlood {
 public:
  void Pour(benchmark::State& state) {
    if (!cold_) return;
    state.PauseTiming();
    for (size_t i = 0; i < flood_.size(); i += 64) flood_[i] = static_cast<uint8_t>(flood_[i] + 1);
    benchmark::ClobberMemory();
    state.ResumeTiming();
  }
  explicit CacheFlood(bool cold) : cold_(cold), flood_(cold ? kBytes : 0) {}

 private:
  static constexpr size_t kBytes = 48u << 20;
  bool cold_;
  std::vector<uint8_t> flood_;
};

// The reader's pass with the lens on at scale 1, the present into the window included: the
// lens steps, the corner animation turns, the pointer moves a little, the frame is composed,
// copied into the card and drawn into the window. Goal: at most 1.0x BM_PeerPass/1. With
// the argument 1 every pass starts with cold caches, as it does live (against
// BM_PeerPass/1/1).
void BM_LensPassX1(benchmark::State& state) {
  const std::string sample = std::string(VKMAG_BINARY_DIR) + "/magazine";
  if (!std::filesystem::exists(sample + "/" + kArchiveName)) {
    state.SkipWithError("no sample magazine (build the magazine target)");
    return;
  }
  MainScreenRig rig;
  std::unique_ptr<SdlHost> host = SoftwareHost(rig.pc, rig.driver, 1, state);
  if (!host) return;
  std::string failed;
  if (!rig.Start(sample, kArchiveName, &failed)) {
    state.SkipWithError(("the sample magazine does not start: " + failed).c_str());
    return;
  }
  if (!host->WindowOpen() || !host->SoftwareRendering()) {
    state.SkipWithError(("no software window: " + host->Error()).c_str());
    return;
  }
  ViewerState* s = rig.state.get();
  s->animOn = 1;
  int64_t n = 0;
  CacheFlood flood(state.range(0) != 0);
  for (auto _ : state) {
    flood.Pour(state);
    rig.driver.SetHardwarePosition(300 + static_cast<int>(n % 8), 200);
    ++n;
    MainLoopPass(*s);
  }
  SDL_Surface* surface = SDL_GetWindowSurface(host->Window());
  state.SetLabel(std::string("window surface ") +
                 (surface ? SDL_GetPixelFormatName(surface->format->format) : "?"));
}
BENCHMARK(BM_LensPassX1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The peer's pass (bench/live/peer_pass.h): the same change, only its rectangles converted
// and pushed, at scale 1, 2 and 3; the second argument 1 starts each pass with cold caches.
void BM_PeerPass(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  if (!HaveDisplay(state)) return;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Window* window = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        PeerPass::kW * scale, PeerPass::kH * scale, 0);
  {
    PeerPass peer;
    if (!window || !peer.Open(window, scale)) {
      state.SkipWithError(SDL_GetError());
    } else {
      long pass = 0;
      CacheFlood flood(state.range(1) != 0);
      for (auto _ : state) {
        flood.Pour(state);
        peer.Step(++pass);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
      }
    }
  }
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_PeerPass)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// The scaler alone, no window: output size and mode, the whole picture.
void BM_SoftScaler(benchmark::State& state) {
  const int outW = static_cast<int>(state.range(0)), outH = static_cast<int>(state.range(1));
  const ScaleMode mode = static_cast<ScaleMode>(state.range(2));
  std::vector<uint16_t> screen(kW * kH);
  FillPattern(screen.data(), kW);
  std::vector<uint32_t> out(static_cast<size_t>(outW) * outH);
  SoftScaler scaler;
  PixelRect rect = PictureRect(mode, outW, outH);
  for (auto _ : state) {
    scaler.Scale(screen.data(), kW, kH, kW, out.data(), outW * 4, outW, outH, rect, mode,
                 PixelLayout{});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(scaler.KernelName());
}
BENCHMARK(BM_SoftScaler)
    ->Args({640, 480, static_cast<int>(ScaleMode::Sharp)})
    ->Args({1280, 960, static_cast<int>(ScaleMode::Sharp)})
    ->Args({1920, 1080, static_cast<int>(ScaleMode::Sharp)})
    ->Args({1920, 1080, static_cast<int>(ScaleMode::Integer)})
    ->Args({1920, 1080, static_cast<int>(ScaleMode::Nearest)})
    ->Unit(benchmark::kMicrosecond);

// A lens-sized change at fullscreen size: what a pass of the running reader costs the scaler.
void BM_SoftScalerLens1080(benchmark::State& state) {
  std::vector<uint16_t> screen(kW * kH);
  FillPattern(screen.data(), kW);
  std::vector<uint32_t> out(1920 * 1080);
  SoftScaler scaler;
  ScaleTarget to{
      out.data(),       1920 * 4,     1920, 1080, PictureRect(ScaleMode::Sharp, 1920, 1080),
      ScaleMode::Sharp, PixelLayout{}};
  scaler.Scale(screen.data(), kW, kH, kW, to);
  int64_t n = 0;
  for (auto _ : state) {
    int x0 = static_cast<int>(n * 7 % (kW - kLens)), y0 = static_cast<int>(n++ * 3 % (kH - kLens));
    scaler.ScaleChanged(screen.data(), kW, kH, kW, to, PixelRect{x0, y0, kLens, kLens});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(scaler.KernelName());
}
BENCHMARK(BM_SoftScalerLens1080)->Unit(benchmark::kMicrosecond);

}  // namespace
