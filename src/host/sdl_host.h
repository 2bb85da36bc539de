// The SDL host: the window the reader's screen is shown in, the pass rate, the pointer and
// the keyboard of the desktop.
//
// The window opens when the card enters its graphics mode and closes when it goes back to
// text mode. Each retrace (Present) shows the frame, sleeps until the next pass is due and
// then takes the desktop's events: the pointer goes to the mouse driver in 640x480 screen
// pixels wherever the picture sits in the window, keys go to the keyboard buffer, the port's
// hotkeys act at once. A minimised window renders nothing but keeps the pace.
//
// Drawing: with a GPU, an accelerated renderer scales the frame. Without one (no render
// node, or a GL that rasterises on the CPU) our scaler draws straight into the window's own
// surface, and only the parts the card reports changed are converted, scaled and pushed;
// the whole window only when it was uncovered, resized or re-moded.
//
// Failures: with no display Ready() is false and Error() says why; a window or renderer
// that cannot be made leaves WindowOpen() false (Error() says why) and frames are dropped.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "platform/host_link.h"
#include "record/window_recording.h"
#include "scale/soft_scaler.h"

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
  // No X11 or Wayland display in the environment, and no video driver asked for by name.
  static bool NoDisplayNamed();
  // The window's scale: `asked` (0 = the largest that fits), cut to the largest whole
  // multiple of 640x480 that fits `usableW` x `usableH` physical pixels, and never below 1.
  static int FittingScale(int asked, int usableW, int usableH);
  const std::string& Error() const { return error_; }

  void VideoModeChanged(bool graphics, int width, int height) override;
  // A whole frame: compared with the one on show, then drawn as all new if it differs.
  void Present(const uint16_t* pixels, int width, int height, int pitch_px) override;
  // Only the changed rectangles are converted, scaled and pushed to the window; the whole
  // window only when it was uncovered, resized or re-moded.
  bool WantsChanges() const override { return true; }
  void PresentChanges(const uint16_t* pixels, int width, int height, int pitch_px,
                      const FrameChanges& changes) override;
  void Idle() override;
  uint32_t Milliseconds() override;
  bool CloseRequested() const override { return closeRequested_; }
  void EmergencyRestore() override;
  void ShowStatus(const std::string& status) override {
    status_ = status;
    ShowTitle();
  }

  // The port's own controls, also reached through the hotkeys.
  void SetFullscreen(bool on);
  bool Fullscreen() const { return fullscreen_; }
  // Writes the last presented frame as vkmag-NNN.png into the capture folder
  // (files/capture_folder.h) and names it on standard error. Returns the path written, or an
  // empty string.
  std::string SaveScreenshot();
  // Alt+R: starts or stops recording the window's picture and sound (record/window_recording.h).
  // Returns whether a recording now runs.
  bool ToggleRecording();
  bool Recording() const;

  // Where the window was when it last closed (not known when it never closed windowed).
  const WindowPlace& LastPlace() const { return lastPlace_; }
  // Whether a remembered place lies whole on one of `displays` and is no smaller than the
  // least window.
  static bool PlaceFits(const WindowPlace& place, const std::vector<SDL_Rect>& displays, int minW,
                        int minH);

  // For tests and benchmarks.
  bool WindowOpen() const { return window_ != nullptr; }
  // True when frames are drawn by our scaler straight into the window's surface.
  bool SoftwareRendering() const { return software_; }
  SDL_Window* Window() const { return window_.get(); }
  // How many times the whole window was drawn (the rest were changed parts only).
  int WholeDraws() const { return wholeDraws_; }
  // Where the picture sits in the window's drawable, in physical pixels.
  PixelRect PictureInDrawable() const;

 private:
  // SDL's video subsystem, its input method for keys only unless a screen reads typed text.
  bool StartVideo() const;
  void ShowTitle();
  std::string status_;  // ShowStatus's line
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
  struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };

  bool scaleNoticeGiven_ = false;  // the line about a --scale too big, once a run

  void RequestClose();
  void OpenWindow();
  void CloseWindow();
  bool OpenRenderer();
  void Render();
  void RenderAccelerated(int outW, int outH);
  void RenderSoftware();
  void RenderForPage();
  void HandRgb565ToPage();
  void NoteChange(const FrameChanges::Rect& r);
  void NoteTiles(const FrameChanges& changes);
  // The window's drawable in physical pixels (false when it has none yet).
  bool DrawableSize(int* w, int* h) const;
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
  // Software: the window's own surface, drawn into by our scaler. Its layout is the one
  // the surface has, or XRGB8888 drawn into `staging_` when the surface has another.
  SDL_Surface* surface_ = nullptr;
  int surfaceW_ = 0, surfaceH_ = 0;
  PixelLayout surfaceLayout_;
  std::unique_ptr<SDL_Surface, SurfaceDeleter> staging_;
  SoftScaler scaler_;
  // For a page that scales the picture itself: the frame as RGBA bytes.
  std::vector<uint32_t> pageFrame_;
  bool software_ = false;
  bool targets_ = false;
  bool fullscreen_ = false;

  // The frame on show (for screenshots and a window drawn anew): the card's, valid until
  // the next frame is copied in or the mode changes, or ours.
  const uint16_t* frame_ = nullptr;
  int framePitch_ = kScreenWidth;
  std::vector<uint16_t> shown_;  // made when first needed: the card's frame usually serves
  void KeepOwnFrame();
  bool haveShown_ = false;
  bool redraw_ = true;  // the whole window is due
  int wholeDraws_ = 0;
  // Parts of the frame changed since they were last drawn (a hidden window gathers them),
  // and within them the changed tiles of each row while every frame since told them.
  std::vector<FrameChanges::Rect> pending_;
  std::vector<uint64_t> pendingTiles_ = std::vector<uint64_t>(kScreenHeight);
  int pendingTileWidth_ = 0;
  bool pendingTilesKnown_ = false;

  int buttons_ = 0;
  bool cursorHidden_ = false;
  bool swallowText_ = false;
  bool closeRequested_ = false;
  // $VKMAG_FRAME_LOG: each presented frame's number and the steady clock in microseconds.
  struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<FILE, FileCloser> frameLog_;
  uint64_t presentedFrames_ = 0;
  void LogFrame();
  std::unique_ptr<WindowRecording> recorder_;
  WindowPlace lastPlace_;
  std::chrono::steady_clock::time_point nextPass_{};
  bool paced_ = false;
};
