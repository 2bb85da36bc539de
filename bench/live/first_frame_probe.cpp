// Loaded with LD_PRELOAD into the reader or the yardstick program: notes when the process
// first hands a frame to the window system (either way SDL offers), as milliseconds since
// the launcher's FIRST_FRAME_T0_NS, on standard error ("first-frame-ms N"). The bench script
// compares the two programs with the same probe.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> noted{false};

void Note() {
  if (noted.exchange(true)) return;
  // The launcher's clock reading just before it started us (date +%s%N).
  const char* t0 = std::getenv("FIRST_FRAME_T0_NS");
  if (!t0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  long double nowNs = static_cast<long double>(now.tv_sec) * 1e9L + now.tv_nsec;
  long double ms = (nowNs - std::strtold(t0, nullptr)) / 1e6L;
  std::fprintf(stderr, "first-frame-ms %.1Lf\n", ms);
  std::fflush(stderr);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {
int SDL_UpdateWindowSurface(SDL_Window* window) {
  static auto next = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  int r = next(window);
  Note();
  return r;
}
int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int n) {
  static auto next =
      Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  int r = next(window, rects, n);
  Note();
  return r;
}
void SDL_RenderPresent(SDL_Renderer* renderer) {
  static auto next = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  next(renderer);
  Note();
}
}
