// The yardstick for the reader's live figures: the least a plain SDL program does to show a
// changing 640x480 RGB565 frame at 60 passes a second. Every pass it changes a little of
// the frame, converts all of it into the window's own surface (at scale 1 straight, at
// larger scales into a 640x480 surface of the window's format that SDL then stretches,
// pixel for pixel, into the window) and pushes the whole window. With --still it converts
// and pushes once and then only keeps the pace and takes the events: the floor for a frame
// that does not change.
//
//   vkmag_minimal_present [--scale N] [--still] [--seconds S]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  int scale = 1;
  bool still = false;
  double seconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--still") == 0) {
      still = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--scale N] [--still] [--seconds S]\n", argv[0]);
      return 2;
    }
  }
  if (scale < 1) scale = 1;
  // The window's own framebuffer, as the reader uses: no GL texture behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640 * scale, 480 * scale, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    std::fprintf(stderr, "minimal: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<uint16_t> frame(640 * 480);
  for (int i = 0; i < 640 * 480; ++i) frame[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
  SDL_Surface* staging =
      scale > 1 ? SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, surface->format->format)
                : nullptr;

  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1000000000LL / 60);
  const auto start = Clock::now();
  auto next = start;
  bool running = true;
  for (long pass = 0; running; ++pass) {
    if (!still || pass == 0) {
      // A moving square of changed pixels: the frame is never the same twice.
      int x0 = static_cast<int>(pass * 7 % 512), y0 = static_cast<int>(pass * 3 % 352);
      for (int y = y0; y < y0 + 128; ++y) {
        for (int x = x0; x < x0 + 128; ++x) frame[y * 640 + x] ^= 0x0821;
      }
      surface = SDL_GetWindowSurface(window);
      if (!surface) break;
      if (staging) {
        SDL_ConvertPixels(640, 480, SDL_PIXELFORMAT_RGB565, frame.data(), 1280,
                          staging->format->format, staging->pixels, staging->pitch);
        SDL_BlitScaled(staging, nullptr, surface, nullptr);
      } else {
        SDL_ConvertPixels(640, 480, SDL_PIXELFORMAT_RGB565, frame.data(), 1280,
                          surface->format->format, surface->pixels, surface->pitch);
      }
      SDL_UpdateWindowSurface(window);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
    }
    next += period;
    auto now = Clock::now();
    if (now > next + period) next = now;
    std::this_thread::sleep_until(next);
    if (seconds > 0 && std::chrono::duration<double>(now - start).count() >= seconds) break;
  }
  if (staging) SDL_FreeSurface(staging);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
