// The desktop's side of host/window_platform.h; the web build links host/web/web_page.cpp
// instead.
#include "host/window_platform.h"

#include <cstdlib>
#include <thread>

namespace window_platform {

void PrepareSdl() {}

// A variable that is set but empty counts as unset, so DISPLAY="" alone still gives true. One
// non-empty variable gives false, without testing that the display can be opened.
bool NoDisplayNamed() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER");
}

// A deadline already past returns without sleeping, so a late pass loses no further time.
void SleepUntil(std::chrono::steady_clock::time_point deadline) {
  std::this_thread::sleep_until(deadline);
}

void SleepFor(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void FramePresented() {}

void OfferDownload(const std::string& path) {}

void HandFrameToPage(const uint32_t*, const int32_t*, int) {}

bool PageTakesRgb565() {
  return false;
}

void HandRgb565ToPage(const uint16_t*, int, const int32_t*, int) {}

}  // namespace window_platform
