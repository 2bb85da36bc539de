// The peer's pass: the cheapest way a plain SDL2 program shows the change the reader's lens
// makes on a 640x480 RGB565 frame, in the window's own surface (no GL texture behind it).
// The lens rewrites every other pixel of every other row of rows 80 to 398, and the corner
// animation a 32x32 picture at (524, 437) every few passes; the peer changes the same
// pixels, converts only those two rectangles and pushes only them. Above scale 1 each
// converted row is widened by a plain loop and copied down (no SDL_BlitScaled: integer
// scales need no filter). Used by vkmag_minimal_present and vkmag_bench alike.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

class PeerPass {
 public:
  static constexpr int kW = 640, kH = 480;

  // False with SDL's error when the window has no surface.
  bool Open(SDL_Window* window, int scale) {
    window_ = window;
    scale_ = scale < 1 ? 1 : scale;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return false;
    if (surface->format->BytesPerPixel != 4) {
      SDL_SetError("the window surface is not 32 bits a pixel");
      return false;
    }
    frame_.resize(static_cast<size_t>(kW) * kH);
    for (int i = 0; i < kW * kH; ++i) frame_[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    if (scale_ > 1) {
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, surface->format->format);
      if (!staging_) return false;
    }
    SDL_Rect all{0, 0, kW, kH};
    return Show(&all, 1);
  }
  ~PeerPass() {
    if (staging_) SDL_FreeSurface(staging_);
  }

  // One pass: the lens's pixels change (and the corner's on every fourth pass), and only
  // their rectangles are converted and pushed.
  bool Step(long pass) {
    const uint16_t flip = static_cast<uint16_t>(0x0821 * (1 + (pass & 7)));
    for (int y = kLensTop; y <= kLensBottom; y += 2) {
      uint16_t* row = frame_.data() + static_cast<size_t>(y) * kW;
      for (int x = 0; x < kW; x += 2) row[x] ^= flip;
    }
    SDL_Rect changed[2] = {{0, kLensTop, kW, kLensBottom - kLensTop + 1}, kCorner};
    int n = 1;
    if (pass % 4 == 0) {
      for (int y = kCorner.y; y < kCorner.y + kCorner.h; ++y) {
        for (int x = kCorner.x; x < kCorner.x + kCorner.w; ++x) frame_[y * kW + x] ^= 0x1084;
      }
      n = 2;
    }
    return Show(changed, n);
  }

 private:
  static constexpr int kLensTop = 80, kLensBottom = 398;
  static constexpr SDL_Rect kCorner{524, 437, 32, 32};

  bool Show(const SDL_Rect* rects, int n) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return false;
    SDL_Rect pushed[2];
    for (int i = 0; i < n; ++i) {
      const SDL_Rect& r = rects[i];
      const uint16_t* from = frame_.data() + static_cast<size_t>(r.y) * kW + r.x;
      SDL_Surface* to = scale_ > 1 ? staging_ : surface;
      uint8_t* at =
          static_cast<uint8_t*>(to->pixels) + static_cast<size_t>(r.y) * to->pitch + r.x * 4;
      SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB565, from, kW * 2, to->format->format, at,
                        to->pitch);
      if (scale_ > 1) Widen(r, surface);
      pushed[i] = {r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_};
    }
    return SDL_UpdateWindowSurfaceRects(window_, pushed, n) == 0;
  }

  // Each converted row of the rectangle, every pixel repeated `scale` times, then the row
  // copied down to the scale's other rows.
  void Widen(const SDL_Rect& r, SDL_Surface* surface) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      const uint32_t* in =
          reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(staging_->pixels) +
                                            static_cast<size_t>(y) * staging_->pitch) +
          r.x;
      uint8_t* first =
          static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * scale_ * surface->pitch;
      uint32_t* out = reinterpret_cast<uint32_t*>(first) + r.x * scale_;
      for (int x = 0; x < r.w; ++x) {
        for (int k = 0; k < scale_; ++k) *out++ = in[x];
      }
      const size_t bytes = static_cast<size_t>(r.w) * scale_ * 4;
      for (int k = 1; k < scale_; ++k) {
        std::memcpy(first + static_cast<size_t>(k) * surface->pitch + r.x * scale_ * 4,
                    first + r.x * scale_ * 4, bytes);
      }
    }
  }

  SDL_Window* window_ = nullptr;
  int scale_ = 1;
  std::vector<uint16_t> frame_;
  SDL_Surface* staging_ = nullptr;
};
