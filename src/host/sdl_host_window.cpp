// The window host's window: opening it at a size that fits (or where it last was), the
// renderer behind it, and closing it while keeping its place.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/sdl_host.h"
#include "host/window_platform.h"

namespace {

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

int SdlHost::FittingScale(int asked, int usableW, int usableH) {
  int fits = std::max(1, std::min(usableW / kScreenWidth, usableH / kScreenHeight));
  return asked <= 0 ? fits : std::min(asked, fits);
}

void SdlHost::OpenWindow() {
  if (!ready_ || window_) return;
  // Created hidden at one times the screen, to learn how many physical pixels a window
  // point has on this display before choosing the size.
  window_.reset(SDL_CreateWindow(
      options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
      kScreenHeight,
      // A page that scales the picture keeps the canvas at the screen's own size.
      SDL_WINDOW_HIDDEN |
          (window_platform::kPageScalesPicture ? 0
                                               : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI)));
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
  if (!window_platform::kPageSizesWindow) SDL_SetWindowSize(window_.get(), pointsW, pointsH);
  SDL_SetWindowMinimumSize(window_.get(), minW, minH);

  if (!OpenRenderer()) {
    window_.reset();
    return;
  }
  // Centred on the work area by us, once the renderer is made: SDL centres a window by the
  // size it was created with, and a GL renderer may create it anew.
  if (window_platform::kPageSizesWindow) {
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
