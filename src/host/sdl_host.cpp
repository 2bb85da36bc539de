#include "host/sdl_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/utf8_path.h"
#include "files/capture_folder.h"
#include "host/keys_only_input.h"
#include "host/shot.h"
#include "host/window_platform.h"
#include "platform/machine.h"

SdlHost::SdlHost(Machine& pc, MouseDriver& mouse, const HostOptions& options)
    : pc_(pc), mouse_(mouse), options_(options) {
  // When we draw in software the window's own framebuffer (shared memory on X11) is the
  // cheapest way out; SDL would otherwise put a GL texture behind it, which on a machine
  // with no GPU means a second software rasteriser copying every frame. The environment
  // still wins over this.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window_platform::PrepareSdl();
  if (NoDisplayNamed()) {
    // Asked to find one anyway, SDL's Wayland probe prints its own complaint about
    // XDG_RUNTIME_DIR before we could say anything; our one line says it all.
    error_ = "no X11 or Wayland display found";
  } else if (!StartVideo()) {
    error_ = SDL_GetError();
  } else if (IsInvisibleDriver(SDL_GetCurrentVideoDriver()) && !std::getenv("SDL_VIDEODRIVER")) {
    // With no display SDL falls back to drawing nowhere; a reader nobody can see is worse
    // than a clear refusal.
    error_ = "no X11 or Wayland display found";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  } else {
    ready_ = true;
  }
  startTicks_ = SDL_GetTicks();
  // For measuring what a user sees against what they hear (bench/audio_latency.sh).
  if (const char* log = std::getenv("VKMAG_FRAME_LOG"); log && *log)
    frameLog_.reset(std::fopen(log, "w"));
  fullscreen_ = options_.fullscreen;
  pc_.SetHost(this);
}

bool SdlHost::StartVideo() const {
  std::optional<KeysOnlyInputMethod> keysOnly;
  if (!options_.typedText) keysOnly.emplace();
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool SdlHost::NoDisplayNamed() {
  return window_platform::NoDisplayNamed();
}

bool SdlHost::IsInvisibleDriver(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

SdlHost::~SdlHost() {
  recorder_.reset();
  CloseWindow();
  if (ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (pc_.Host() == this) pc_.SetHost(nullptr);
}

void SdlHost::VideoModeChanged(bool graphics, int width, int height) {
  // The card's frame on show may go with the mode; ours stays for screenshots.
  if (haveShown_ && frame_ != shown_.data()) {
    KeepOwnFrame();
    for (int y = 0; y < kScreenHeight; ++y) {
      std::memcpy(shown_.data() + static_cast<size_t>(y) * kScreenWidth,
                  frame_ + static_cast<size_t>(y) * framePitch_, kScreenWidth * 2);
    }
    frame_ = shown_.data();
    framePitch_ = kScreenWidth;
  }
  if (graphics) {
    OpenWindow();
  } else if (!options_.keepWindow) {
    CloseWindow();
  }
}

void SdlHost::KeepOwnFrame() {
  shown_.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
}

void SdlHost::EmergencyRestore() {
  // A run that ends in failure still keeps what was recorded.
  recorder_.reset();
  CloseWindow();
}

bool SdlHost::ToggleRecording() {
  if (!recorder_)
    recorder_ = std::make_unique<WindowRecording>(options_.fps, 1, ScaleMode::Nearest);
  const bool on = recorder_->Toggle(haveShown_ ? frame_ : nullptr, framePitch_);
  ShowTitle();
  return on;
}

bool SdlHost::Recording() const {
  return recorder_ && recorder_->Running();
}

void SdlHost::ShowTitle() {
  // A red circle before the title while a recording runs.
  std::string title = Recording() ? "\xF0\x9F\x94\xB4 " + options_.title : options_.title;
  if (!status_.empty()) title += " - " + status_;
  if (window_) SDL_SetWindowTitle(window_.get(), title.c_str());
}

void SdlHost::SetFullscreen(bool on) {
  fullscreen_ = on;
  if (window_) SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlHost::Pace() {
  if (options_.fps <= 0) {
    if (window_platform::kAlwaysYield)
      window_platform::SleepUntil(std::chrono::steady_clock::now());
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1000000000LL / options_.fps);
  auto now = Clock::now();
  if (!paced_) {
    paced_ = true;
    nextPass_ = now + period;
  } else {
    nextPass_ += period;
    // Fell behind by more than a pass (a stall, a dragged window): start the rhythm anew
    // rather than rushing to catch up.
    if (now > nextPass_ + period) nextPass_ = now;
  }
  window_platform::SleepUntil(nextPass_);
}

void SdlHost::Idle() {
  PumpEvents();
  if (!closeRequested_) window_platform::SleepFor(std::chrono::milliseconds(1));
}

// The window leaves the desktop at once; the run then ends in order behind it.
void SdlHost::RequestClose() {
  if (!closeRequested_ && options_.onClose) options_.onClose();
  closeRequested_ = true;
  if (window_) SDL_HideWindow(window_.get());
}

uint32_t SdlHost::Milliseconds() {
  return SDL_GetTicks() - startTicks_;
}

std::string SdlHost::SaveScreenshot() {
  if (!haveShown_) {
    std::fprintf(stderr, "vkmag: no frame to save yet\n");
    return "";
  }
  const std::filesystem::path dir = PathOf(CaptureFolder());
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vkmag-%03d.png", n);
    const std::filesystem::path path = dir / name;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || ec) continue;
    const std::string shown = Utf8Of(path);
    if (!WritePngShot(shown, frame_, kScreenWidth, kScreenHeight, framePitch_)) break;
    std::fprintf(stderr, "vkmag: screenshot saved to %s\n", shown.c_str());
    window_platform::OfferDownload(shown);
    return shown;
  }
  std::fprintf(stderr, "vkmag: cannot save a screenshot in %s\n", Utf8Of(dir).c_str());
  return "";
}
