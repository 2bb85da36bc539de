// The SDL host: the window the reader's screen is shown in, the pass rate, the pointer and
// the keyboard of the desktop.
//
// The window opens when the card enters its graphics mode and closes when it goes back to
// text mode. Each retrace (Present) shows the frame, sleeps until the next pass is due and
// then takes the desktop's events: the pointer goes to the mouse driver in 640x480 screen
// pixels wherever the picture sits in the window, keys go to the keyboard buffer, the port's
// hotkeys act at once. A minimised window renders nothing but keeps the pace.
//
// Failures: with no display Ready() is false and Error() says why; a window or renderer
// that cannot be made leaves WindowOpen() false (Error() says why) and frames are dropped.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "host/soft_scaler.h"
#include "platform/host_link.h"

class Machine;
class MouseDriver;

class SdlHost : public HostLink {
 public:
  static constexpr int kScreenWidth = 640;
  static constexpr int kScreenHeight = 480;

  // Becomes the machine's host.
  SdlHost(Machine& pc, MouseDriver& mouse, const HostOptions& options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  bool Ready() const { return ready_; }
  static bool IsInvisibleDriver(const char* driver);
  // The window's scale: `asked` (0 = the largest that fits), cut to the largest whole
  // multiple of 640x480 that fits `usableW` x `usableH` physical pixels, and never below 1.
  static int FittingScale(int asked, int usableW, int usableH);
  const std::string& Error() const { return error_; }

  void VideoModeChanged(bool graphics, int width, int height) override;
  void Present(const uint16_t* pixels, int width, int height, int pitch_px) override;
  void Idle() override;
  uint32_t Milliseconds() override;
  bool CloseRequested() const override { return closeRequested_; }
  void EmergencyRestore() override;

  // The port's own controls, also reached through the hotkeys.
  void SetFullscreen(bool on);
  bool Fullscreen() const { return fullscreen_; }
  // Writes the last presented frame as vkmag-NNN.png into $VKMAG_SHOT_DIR or the current
  // folder. Returns the path written, or an empty string.
  std::string SaveScreenshot();

  // For tests and benchmarks.
  bool WindowOpen() const { return window_ != nullptr; }
  bool SoftwareRendering() const { return software_; }
  SDL_Window* Window() const { return window_.get(); }
  // Where the picture sits in the window's drawable, in physical pixels.
  PixelRect PictureInDrawable() const;

 private:
  struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  };
  struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  };
  struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
  };
  using Texture = std::unique_ptr<SDL_Texture, TextureDeleter>;

  bool scaleNoticeGiven_ = false;  // the line about a --scale too big, once a run

  void OpenWindow();
  void CloseWindow();
  void Render(const uint16_t* pixels, int pitch_px);
  void RenderAccelerated(const uint16_t* pixels, int pitch_px, int outW, int outH);
  void RenderSoftware(const uint16_t* pixels, int pitch_px, int outW, int outH);
  void Pace();
  void PumpEvents();
  void HandleEvent(const SDL_Event& e);
  void PointerAt(int windowX, int windowY);

  Machine& pc_;
  MouseDriver& mouse_;
  HostOptions options_;
  bool ready_ = false;
  std::string error_;
  uint32_t startTicks_ = 0;

  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  Texture screen_;    // 640x480 RGB565 (accelerated)
  Texture upscaled_;  // the screen blown up by a whole factor, for sharp scaling
  int upscaledFactor_ = 0;
  Texture output_;  // the window's size in its own format (software)
  int outputW_ = 0, outputH_ = 0;
  PixelLayout outputLayout_;
  SoftScaler scaler_;
  bool software_ = false;
  bool targets_ = false;
  bool fullscreen_ = false;

  // The frame on show (for screenshots, and to know when a pass changed nothing).
  std::vector<uint16_t> shown_ =
      std::vector<uint16_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  bool haveShown_ = false;
  bool redraw_ = true;

  int buttons_ = 0;
  bool cursorHidden_ = false;
  bool swallowText_ = false;
  bool closeRequested_ = false;
  std::chrono::steady_clock::time_point nextPass_{};
  bool paced_ = false;
};
