#include "host/sdl_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "host/capture_folder.h"
#include "host/key_map.h"
#include "host/shot.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#ifdef __EMSCRIPTEN__
#include "host/web/web_page.h"
#endif

namespace {

// Where the desktop sleeps, a page yields to the browser (host/web/web_page.h), and the
// page, not the host, gives the canvas its size.
#ifdef __EMSCRIPTEN__
constexpr bool kPageSizesWindow = web_page::kPageSizesWindow;
constexpr bool kAlwaysYield = true;
void SleepUntil(std::chrono::steady_clock::time_point t) {
  web_page::SleepUntil(t);
}
void SleepFor(std::chrono::milliseconds d) {
  web_page::SleepFor(d);
}
void FramePresented() {
  web_page::FramePresented();
}
#else
constexpr bool kPageSizesWindow = false;
constexpr bool kAlwaysYield = false;
void SleepUntil(std::chrono::steady_clock::time_point t) {
  std::this_thread::sleep_until(t);
}
void SleepFor(std::chrono::milliseconds d) {
  std::this_thread::sleep_for(d);
}
void FramePresented() {}
#endif

// The 32-bit layouts our scaler writes directly; any other window format gets XRGB8888 and
// SDL converts it (slower, but such desktops are rare).
bool LayoutOf(uint32_t format, PixelLayout* layout) {
  switch (format) {
    case SDL_PIXELFORMAT_RGB888:
      *layout = {16, 8, 0, 0};
      return true;
    case SDL_PIXELFORMAT_ARGB8888:
      *layout = {16, 8, 0, 0xFF000000u};
      return true;
    case SDL_PIXELFORMAT_BGR888:
      *layout = {0, 8, 16, 0};
      return true;
    case SDL_PIXELFORMAT_ABGR8888:
      *layout = {0, 8, 16, 0xFF000000u};
      return true;
    case SDL_PIXELFORMAT_RGBX8888:
      *layout = {24, 16, 8, 0};
      return true;
    case SDL_PIXELFORMAT_RGBA8888:
      *layout = {24, 16, 8, 0xFFu};
      return true;
    case SDL_PIXELFORMAT_BGRX8888:
      *layout = {8, 16, 24, 0};
      return true;
    case SDL_PIXELFORMAT_BGRA8888:
      *layout = {8, 16, 24, 0xFFu};
      return true;
    default:
      return false;
  }
}

// A GL driver that rasterises on the CPU (what a machine without a GPU offers) is no
// acceleration: scaling through it costs far more than our own scaler, so such a renderer
// is set aside and we draw into the window's surface. A renderer the user named is kept
// whatever it is.
bool RendersOnTheCpu(SDL_Renderer* renderer, const SDL_RendererInfo& info) {
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosen && *chosen) return false;
  if (SDL_strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const unsigned kGlRenderer = 0x1F01;
  const char* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (!name) return false;
  for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (SDL_strstr(name, cpu)) return true;
  }
  return false;
}

// Whether to draw in software without asking for a GL renderer first: making one only to
// find it rasterises on the CPU costs start-up time and loads the whole GL stack. With no
// render node there is no GPU to find; a software rasteriser forced through the environment
// says the same. A renderer the user named is honoured ("software" means our own drawing).
bool SoftwareWithoutProbing() {
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosen && *chosen) return SDL_strcasecmp(chosen, "software") == 0;
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced && *forced && std::strcmp(forced, "0") != 0) return true;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
  }
  return true;
}

}  // namespace

SdlHost::SdlHost(Machine& pc, MouseDriver& mouse, const HostOptions& options)
    : pc_(pc), mouse_(mouse), options_(options) {
  // When we draw in software the window's own framebuffer (shared memory on X11) is the
  // cheapest way out; SDL would otherwise put a GL texture behind it, which on a machine
  // with no GPU means a second software rasteriser copying every frame. The environment
  // still wins over this.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#ifdef __EMSCRIPTEN__
  web_page::PrepareSdl();
#endif
  if (NoDisplayNamed()) {
    // Asked to find one anyway, SDL's Wayland probe prints its own complaint about
    // XDG_RUNTIME_DIR before we could say anything; our one line says it all.
    error_ = "no X11 or Wayland display found";
  } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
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

bool SdlHost::NoDisplayNamed() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER");
#endif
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

int SdlHost::FittingScale(int asked, int usableW, int usableH) {
  int fits = std::max(1, std::min(usableW / kScreenWidth, usableH / kScreenHeight));
  return asked <= 0 ? fits : std::min(asked, fits);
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

void SdlHost::OpenWindow() {
  if (!ready_ || window_) return;
  // Created hidden at one times the screen, to learn how many physical pixels a window
  // point has on this display before choosing the size.
  window_.reset(SDL_CreateWindow(
      options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
      kScreenHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) {
    error_ = std::string("cannot open the window: ") + SDL_GetError();
    return;
  }
  int pixelW = kScreenWidth, pixelH = kScreenHeight;
#if SDL_VERSION_ATLEAST(2, 26, 0)
  SDL_GetWindowSizeInPixels(window_.get(), &pixelW, &pixelH);
#endif
  double density = pixelW > 0 ? static_cast<double>(pixelW) / kScreenWidth : 1.0;
  if (density <= 0) density = 1.0;
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  int display = SDL_GetWindowDisplayIndex(window_.get());
  int factor = std::max(1, options_.scale);
  if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
    int physW = static_cast<int>(usable.w * density), physH = static_cast<int>(usable.h * density);
    factor = FittingScale(options_.scale, physW, physH);
    if (options_.scale > factor && !scaleNoticeGiven_) {
      scaleNoticeGiven_ = true;
      std::fprintf(stderr, "vkmag: --scale %d does not fit the display (%dx%d); using %d\n",
                   options_.scale, physW, physH, factor);
    }
  }
  int pointsW = static_cast<int>(factor * kScreenWidth / density);
  int pointsH = static_cast<int>(factor * kScreenHeight / density);
  // Smaller than one window pixel per screen pixel, text and links stop being readable.
  const int minW = static_cast<int>(kScreenWidth / density);
  const int minH = static_cast<int>(kScreenHeight / density);
  std::vector<SDL_Rect> displays(static_cast<size_t>(std::max(0, SDL_GetNumVideoDisplays())));
  for (size_t i = 0; i < displays.size(); ++i)
    if (SDL_GetDisplayBounds(static_cast<int>(i), &displays[i]) != 0) displays[i] = SDL_Rect{};
  const bool placed = PlaceFits(options_.place, displays, minW, minH);
  if (placed) {
    pointsW = options_.place.width;
    pointsH = options_.place.height;
  }
  if (!kPageSizesWindow) SDL_SetWindowSize(window_.get(), pointsW, pointsH);
  SDL_SetWindowMinimumSize(window_.get(), minW, minH);

  if (!OpenRenderer()) {
    window_.reset();
    return;
  }
  // Centred on the work area by us, once the renderer is made: SDL centres a window by the
  // size it was created with, and a GL renderer may create it anew.
  if (kPageSizesWindow) {
    // The page places the canvas.
  } else if (placed) {
    SDL_SetWindowPosition(window_.get(), options_.place.x, options_.place.y);
  } else if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
    SDL_SetWindowPosition(window_.get(), usable.x + std::max(0, (usable.w - pointsW) / 2),
                          usable.y + std::max(0, (usable.h - pointsH) / 2));
  }
  SDL_ShowWindow(window_.get());
  if (fullscreen_) SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (renderer_) SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_StartTextInput();
  cursorHidden_ = false;
  SDL_ShowCursor(SDL_ENABLE);
}

// Software drawing goes straight into the window's surface and needs no renderer at all;
// otherwise an accelerated renderer, unless the one we get turns out to draw on the CPU.
bool SdlHost::OpenRenderer() {
  software_ = SoftwareWithoutProbing();
  if (!software_) {
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
    SDL_RendererInfo info{};
    if (renderer_) SDL_GetRendererInfo(renderer_.get(), &info);
    if (!renderer_ || (info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
        SDL_strcmp(info.name, "software") == 0 || RendersOnTheCpu(renderer_.get(), info)) {
      renderer_.reset();
      software_ = true;
    } else {
      targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
      screen_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB565,
                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight));
      if (!screen_) {
        error_ = std::string("cannot make the screen texture: ") + SDL_GetError();
        renderer_.reset();
        return false;
      }
    }
  }
  return true;
}

void SdlHost::LogFrame() {
  ++presentedFrames_;
  if (!frameLog_) return;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  std::fprintf(frameLog_.get(), "%llu %lld\n", static_cast<unsigned long long>(presentedFrames_),
               static_cast<long long>(us));
}

bool SdlHost::PlaceFits(const WindowPlace& place, const std::vector<SDL_Rect>& displays, int minW,
                        int minH) {
  if (!place.known || place.width < minW || place.height < minH) return false;
  for (const SDL_Rect& d : displays) {
    if (place.x >= d.x && place.y >= d.y && place.x + place.width <= d.x + d.w &&
        place.y + place.height <= d.y + d.h)
      return true;
  }
  return false;
}

void SdlHost::CloseWindow() {
  // A fullscreen window's size is the display's: the place to keep is the one before it.
  if (window_ && !fullscreen_) {
    WindowPlace place;
    SDL_GetWindowPosition(window_.get(), &place.x, &place.y);
    SDL_GetWindowSize(window_.get(), &place.width, &place.height);
    place.known = place.width > 0 && place.height > 0;
    if (place.known) lastPlace_ = place;
  }
  if (window_) SDL_StopTextInput();
  surface_ = nullptr;
  staging_.reset();
  surfaceW_ = surfaceH_ = 0;
  pending_.clear();
  upscaled_.reset();
  screen_.reset();
  renderer_.reset();
  window_.reset();
  upscaledFactor_ = 0;
  redraw_ = true;
  if (cursorHidden_) SDL_ShowCursor(SDL_ENABLE);
  cursorHidden_ = false;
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
  const std::string title = Recording() ? "\xF0\x9F\x94\xB4 " + options_.title : options_.title;
  if (window_) SDL_SetWindowTitle(window_.get(), title.c_str());
}

void SdlHost::SetFullscreen(bool on) {
  fullscreen_ = on;
  if (window_) SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlHost::DrawableSize(int* w, int* h) const {
  *w = *h = 0;
  if (!window_) return false;
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_.get(), w, h);
  } else {
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(window_.get(), w, h);
#else
    SDL_GetWindowSize(window_.get(), w, h);
#endif
  }
  return *w > 0 && *h > 0;
}

PixelRect SdlHost::PictureInDrawable() const {
  int outW = 0, outH = 0;
  DrawableSize(&outW, &outH);
  return PictureRect(options_.scaling, outW, outH);
}

void SdlHost::Present(const uint16_t* pixels, int width, int height, int pitch_px) {
  if (!pixels || width < kScreenWidth || height < kScreenHeight) {
    PresentChanges(nullptr, 0, 0, 0, FrameChanges{});
    return;
  }
  // A caller that hands whole frames keeps no copy for us: the frame is compared with ours
  // and, when it differs, copied in and drawn as all new.
  KeepOwnFrame();
  bool changed = !haveShown_ || frame_ != shown_.data();
  for (int y = 0; y < kScreenHeight && !changed; ++y) {
    changed =
        std::memcmp(pixels + static_cast<size_t>(y) * pitch_px,
                    shown_.data() + static_cast<size_t>(y) * kScreenWidth, kScreenWidth * 2) != 0;
  }
  if (changed) {
    for (int y = 0; y < kScreenHeight; ++y) {
      std::memcpy(shown_.data() + static_cast<size_t>(y) * kScreenWidth,
                  pixels + static_cast<size_t>(y) * pitch_px, kScreenWidth * 2);
    }
  }
  FrameChanges changes;
  changes.whole = changed;
  changes.count = 0;
  PresentChanges(shown_.data(), kScreenWidth, kScreenHeight, kScreenWidth, changes);
}

void SdlHost::PresentChanges(const uint16_t* pixels, int width, int height, int pitch_px,
                             const FrameChanges& changes) {
  FramePresented();
  // Once closed, the frames the reader still draws on its way out are shown to nobody and
  // not waited for.
  if (closeRequested_) return;
  if (pixels && width >= kScreenWidth && height >= kScreenHeight) {
    // The frame on show stays where the card keeps it until the next retrace; only the
    // parts that changed are drawn. Frames from elsewhere are drawn whole.
    bool whole = changes.whole || pixels != frame_ || pitch_px != framePitch_;
    frame_ = pixels;
    framePitch_ = pitch_px;
    if (!whole) NoteTiles(changes);
    for (int i = 0; i < changes.count && !whole; ++i) {
      const FrameChanges::Rect& r = changes.rects[i];
      int x0 = std::clamp(r.x, 0, kScreenWidth), x1 = std::clamp(r.x + r.w, 0, kScreenWidth);
      int y0 = std::clamp(r.y, 0, kScreenHeight), y1 = std::clamp(r.y + r.h, 0, kScreenHeight);
      if (x0 < x1 && y0 < y1) NoteChange({x0, y0, x1 - x0, y1 - y0});
    }
    if (whole) {
      redraw_ = true;
      pending_.clear();
    }
    haveShown_ = true;
    if (recorder_ && !recorder_->Frame(frame_, framePitch_)) ShowTitle();
    if (window_ && (redraw_ || !pending_.empty()) &&
        (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0) {
      Render();
    }
    LogFrame();
  }
  Pace();
  PumpEvents();
}

// A window that stays hidden for long gathers changes; past a handful the whole window is
// cheaper to draw once than to track.
void SdlHost::NoteChange(const FrameChanges::Rect& r) {
  if (redraw_) return;
  if (pending_.size() >= static_cast<size_t>(FrameChanges::kMax)) {
    pending_.clear();
    redraw_ = true;
    return;
  }
  pending_.push_back(r);
}

// Called before the frame's rectangles are noted: with nothing pending, the tiles start
// afresh.
void SdlHost::NoteTiles(const FrameChanges& changes) {
  if (changes.count == 0 || redraw_) return;
  if (pending_.empty()) {
    pendingTilesKnown_ = changes.rowTiles && changes.tileWidth > 0;
    pendingTileWidth_ = changes.tileWidth;
    if (pendingTilesKnown_) std::fill(pendingTiles_.begin(), pendingTiles_.end(), 0);
  } else if (!changes.rowTiles || changes.tileWidth != pendingTileWidth_) {
    pendingTilesKnown_ = false;
  }
  if (!pendingTilesKnown_) return;
  for (int y = 0; y < kScreenHeight; ++y)
    pendingTiles_[static_cast<size_t>(y)] |= changes.rowTiles[y];
}

void SdlHost::Render() {
  if (redraw_) ++wholeDraws_;
  if (software_) {
    RenderSoftware();
  } else {
    int outW = 0, outH = 0;
    if (DrawableSize(&outW, &outH)) {
      RenderAccelerated(outW, outH);
      SDL_RenderPresent(renderer_.get());
    }
  }
  pending_.clear();
  redraw_ = false;
}

void SdlHost::RenderAccelerated(int outW, int outH) {
  SDL_Renderer* r = renderer_.get();
  if (redraw_) {
    SDL_UpdateTexture(screen_.get(), nullptr, frame_, framePitch_ * 2);
  } else {
    for (const FrameChanges::Rect& c : pending_) {
      SDL_Rect area{c.x, c.y, c.w, c.h};
      SDL_UpdateTexture(screen_.get(), &area, frame_ + static_cast<size_t>(c.y) * framePitch_ + c.x,
                        framePitch_ * 2);
    }
  }
  PixelRect rect = PictureRect(options_.scaling, outW, outH);
  SDL_Rect dest{rect.x, rect.y, rect.w, rect.h};
  SDL_RenderClear(r);
  bool whole = rect.w % kScreenWidth == 0 && rect.w / kScreenWidth == rect.h / kScreenHeight &&
               rect.h % kScreenHeight == 0;
  if (options_.scaling != ScaleMode::Sharp || whole) {
    SDL_SetTextureScaleMode(screen_.get(), SDL_ScaleModeNearest);
    SDL_RenderCopy(r, screen_.get(), nullptr, &dest);
    return;
  }
  // Sharp: blow the screen up by the largest whole factor the picture holds, with plain
  // pixels, then let the GPU resize that smoothly; only the seams between pixels blur.
  int factor = std::max(1, std::min(rect.w / kScreenWidth, rect.h / kScreenHeight));
  if (factor > 1 && targets_) {
    if (factor != upscaledFactor_) {
      upscaled_.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                        factor * kScreenWidth, factor * kScreenHeight));
      upscaledFactor_ = upscaled_ ? factor : 0;
      if (upscaled_) SDL_SetTextureScaleMode(upscaled_.get(), SDL_ScaleModeLinear);
    }
    if (upscaled_ && SDL_SetRenderTarget(r, upscaled_.get()) == 0) {
      SDL_SetTextureScaleMode(screen_.get(), SDL_ScaleModeNearest);
      SDL_RenderCopy(r, screen_.get(), nullptr, nullptr);
      SDL_SetRenderTarget(r, nullptr);
      SDL_RenderCopy(r, upscaled_.get(), nullptr, &dest);
      return;
    }
  }
  SDL_SetTextureScaleMode(screen_.get(), SDL_ScaleModeLinear);
  SDL_RenderCopy(r, screen_.get(), nullptr, &dest);
}

void SdlHost::RenderSoftware() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (!surface || surface->w <= 0 || surface->h <= 0) return;
  if (surface != surface_ || surface->w != surfaceW_ || surface->h != surfaceH_) {
    // A new surface (the first, or after a resize) holds nothing of ours yet.
    surface_ = surface;
    surfaceW_ = surface->w;
    surfaceH_ = surface->h;
    staging_.reset();
    if (!LayoutOf(surface->format->format, &surfaceLayout_)) {
      LayoutOf(SDL_PIXELFORMAT_RGB888, &surfaceLayout_);
      staging_.reset(
          SDL_CreateRGBSurfaceWithFormat(0, surfaceW_, surfaceH_, 32, SDL_PIXELFORMAT_RGB888));
      if (!staging_) return;
    }
    redraw_ = true;
  }
  SDL_Surface* target = staging_ ? staging_.get() : surface;
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  ScaleTarget to{static_cast<uint32_t*>(target->pixels),
                 target->pitch,
                 surfaceW_,
                 surfaceH_,
                 PictureRect(options_.scaling, surfaceW_, surfaceH_),
                 options_.scaling,
                 surfaceLayout_};
  SDL_Rect areas[FrameChanges::kMax];
  int count = 0;
  if (redraw_) {
    // Once per size, mode or uncovering: the bars as well as the picture.
    scaler_.Scale(frame_, kScreenWidth, kScreenHeight, framePitch_, to);
  } else {
    const ChangedTiles tiles{pendingTilesKnown_ ? pendingTiles_.data() : nullptr,
                             pendingTileWidth_};
    for (const FrameChanges::Rect& c : pending_) {
      PixelRect a = scaler_.ScaleChanged(frame_, kScreenWidth, kScreenHeight, framePitch_, to,
                                         PixelRect{c.x, c.y, c.w, c.h}, tiles);
      if (!a.Empty() && count < FrameChanges::kMax) areas[count++] = SDL_Rect{a.x, a.y, a.w, a.h};
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (staging_) {
    for (int i = 0; i < (redraw_ ? 1 : count); ++i) {
      SDL_Rect* from = redraw_ ? nullptr : &areas[i];
      SDL_Rect into = redraw_ ? SDL_Rect{0, 0, surfaceW_, surfaceH_} : areas[i];
      SDL_BlitSurface(staging_.get(), from, surface, &into);
    }
  }
  if (redraw_) {
    SDL_UpdateWindowSurface(window_.get());
  } else if (count > 0) {
    SDL_UpdateWindowSurfaceRects(window_.get(), areas, count);
  }
}

void SdlHost::Pace() {
  if (options_.fps <= 0) {
    if (kAlwaysYield) SleepUntil(std::chrono::steady_clock::now());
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
  SleepUntil(nextPass_);
}

void SdlHost::Idle() {
  PumpEvents();
  if (!closeRequested_) SleepFor(std::chrono::milliseconds(1));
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

void SdlHost::PumpEvents() {
  if (!ready_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
}

void SdlHost::PointerAt(int windowX, int windowY) {
  if (!window_) return;
  int winW = 0, winH = 0, outW = 0, outH = 0;
  SDL_GetWindowSize(window_.get(), &winW, &winH);
  DrawableSize(&outW, &outH);
  if (winW <= 0 || winH <= 0 || outW <= 0 || outH <= 0) return;
  // Window points to drawable pixels, then into the picture wherever it sits.
  int64_t px = static_cast<int64_t>(windowX) * outW / winW;
  int64_t py = static_cast<int64_t>(windowY) * outH / winH;
  PixelRect rect = PictureRect(options_.scaling, outW, outH);
  bool over = px >= rect.x && px < rect.x + rect.w && py >= rect.y && py < rect.y + rect.h;
  int64_t sx = std::clamp<int64_t>(px - rect.x, 0, rect.w - 1) * kScreenWidth / rect.w;
  int64_t sy = std::clamp<int64_t>(py - rect.y, 0, rect.h - 1) * kScreenHeight / rect.h;
  mouse_.SetHardwarePosition(static_cast<int>(sx), static_cast<int>(sy));
  if (over != cursorHidden_) {
    SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
    cursorHidden_ = over;
  }
}

void SdlHost::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      RequestClose();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) RequestClose();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
        redraw_ = true;
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && buttons_) {
        // A release away from us would never arrive; let go rather than stick.
        buttons_ = 0;
        mouse_.SetButtons(0);
      }
      if (e.window.event == SDL_WINDOWEVENT_LEAVE && cursorHidden_) {
        SDL_ShowCursor(SDL_ENABLE);
        cursorHidden_ = false;
      }
      break;
    case SDL_MOUSEMOTION:
      PointerAt(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int bit = e.button.button == SDL_BUTTON_LEFT    ? MouseDriver::kButtonLeft
                : e.button.button == SDL_BUTTON_RIGHT ? MouseDriver::kButtonRight
                                                      : 0;
      if (!bit) break;
      PointerAt(e.button.x, e.button.y);
      buttons_ = e.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
      mouse_.SetButtons(buttons_);
      break;
    }
    case SDL_KEYDOWN: {
      KeyOutcome o = MapKeyDown(e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0);
      swallowText_ = o.swallowText;
      switch (o.action) {
        case KeyOutcome::Bytes:
          if (o.extended) {
            pc_.Keys().PushExtended(o.code);
          } else {
            pc_.Keys().PushAscii(o.code);
          }
          break;
        case KeyOutcome::ToggleFullscreen:
          SetFullscreen(!fullscreen_);
          break;
        case KeyOutcome::Screenshot:
          SaveScreenshot();
          break;
        case KeyOutcome::Record:
          ToggleRecording();
          break;
        case KeyOutcome::Close:
          RequestClose();
          break;
        case KeyOutcome::None:
          break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (!swallowText_) {
        for (char c : MapTextInput(e.text.text)) pc_.Keys().PushAscii(static_cast<uint8_t>(c));
      }
      break;
    default:
      break;
  }
}

std::string SdlHost::SaveScreenshot() {
  if (!haveShown_) {
    std::fprintf(stderr, "vkmag: no frame to save yet\n");
    return "";
  }
  const std::filesystem::path dir = CaptureFolder();
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vkmag-%03d.png", n);
    std::filesystem::path path = dir / name;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || ec) continue;
    if (!WritePngShot(path.string(), frame_, kScreenWidth, kScreenHeight, framePitch_)) break;
    std::fprintf(stderr, "vkmag: screenshot saved to %s\n", path.string().c_str());
#ifdef __EMSCRIPTEN__
    web_page::OfferDownload(path.string());
#endif
    return path.string();
  }
  std::fprintf(stderr, "vkmag: cannot save a screenshot in %s\n", dir.string().c_str());
  return "";
}
