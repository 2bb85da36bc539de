// The window host's presenting: each retrace's frame, the parts of it that changed, and the
// drawing of them by the accelerated renderer or by our scaler into the window's surface.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/sdl_host.h"
#include "host/window_platform.h"
#include "scale/changed_areas.h"

namespace {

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

}  // namespace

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
  window_platform::FramePresented();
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

void SdlHost::LogFrame() {
  ++presentedFrames_;
  if (!frameLog_) return;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  std::fprintf(frameLog_.get(), "%llu %lld\n", static_cast<unsigned long long>(presentedFrames_),
               static_cast<long long>(us));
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
  if (window_platform::kPageScalesPicture) {
    RenderForPage();
  } else if (software_) {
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

// The page scales the picture (host/window_platform.h): the frame goes to it at the screen's
// size, converted by the same scaler (or as it is, for WebGL), only the changed parts once
// the whole was sent.
void SdlHost::RenderForPage() {
  if (window_platform::PageTakesRgb565()) {
    HandRgb565ToPage();
    return;
  }
  const size_t pixels = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  if (pageFrame_.size() != pixels) {
    pageFrame_.assign(pixels, 0);
    redraw_ = true;
  }
  // Bytes R, G, B, A in memory, as a canvas's image data and a WebGL texture take them.
  const PixelLayout rgba{0, 8, 16, 0xFF000000u};
  const ScaleTarget to{pageFrame_.data(),
                       kScreenWidth * 4,
                       kScreenWidth,
                       kScreenHeight,
                       PixelRect{0, 0, kScreenWidth, kScreenHeight},
                       ScaleMode::Integer,
                       rgba};
  if (redraw_) {
    scaler_.Scale(frame_, kScreenWidth, kScreenHeight, framePitch_, to);
    window_platform::HandFrameToPage(pageFrame_.data(), nullptr, -1);
    return;
  }
  int32_t areas[4 * FrameChanges::kMax];
  int count = 0;
  const ChangedTiles tiles{pendingTilesKnown_ ? pendingTiles_.data() : nullptr, pendingTileWidth_};
  for (const FrameChanges::Rect& c : pending_) {
    PixelRect a = scaler_.ScaleChanged(frame_, kScreenWidth, kScreenHeight, framePitch_, to,
                                       PixelRect{c.x, c.y, c.w, c.h}, tiles);
    if (a.Empty() || count >= FrameChanges::kMax) continue;
    int32_t* area = areas + 4 * count++;
    area[0] = a.x;
    area[1] = a.y;
    area[2] = a.w;
    area[3] = a.h;
  }
  if (count > 0) window_platform::HandFrameToPage(pageFrame_.data(), areas, count);
}

// The frame as it is, with the changed tiles as rectangles where the card knows them (a
// scattered change holds fewer pixels than the boxes around it), else the boxes.
void SdlHost::HandRgb565ToPage() {
  if (redraw_) {
    window_platform::HandRgb565ToPage(frame_, framePitch_, nullptr, -1);
    return;
  }
  constexpr int kMostAreas = 48;
  int32_t areas[4 * kMostAreas];
  int count = 0;
  auto add = [&](const PixelRect& a) {
    if (a.Empty() || count >= kMostAreas) return;
    int32_t* area = areas + 4 * count++;
    area[0] = a.x;
    area[1] = a.y;
    area[2] = a.w;
    area[3] = a.h;
  };
  if (pendingTilesKnown_) {
    const ChangedTiles tiles{pendingTiles_.data(), pendingTileWidth_};
    for (const PixelRect& a : TileAreas(tiles, kScreenWidth, kScreenHeight, kMostAreas)) add(a);
  } else {
    for (const FrameChanges::Rect& c : pending_) add(PixelRect{c.x, c.y, c.w, c.h});
  }
  if (count > 0) window_platform::HandRgb565ToPage(frame_, framePitch_, areas, count);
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
                 surfaceLayout_,
                 !staging_};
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
