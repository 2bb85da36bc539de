// Whether the window's last place is taken again: only whole on one display and no smaller
// than the least window.
#include <gtest/gtest.h>

#include "host/sdl_host.h"

namespace {

TEST(WindowPlaceTest, APlaceIsTakenOnlyWhenItStillFits) {
  // The displays touch at x = 1920. A place from 1500 with width 800 reaches 2300, so it is
  // refused although every point of it is on some display.
  const std::vector<SDL_Rect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* name;
    WindowPlace place;
    std::vector<SDL_Rect> displays;
    bool fits;
  } cases[] = {
      {"on the first display", {true, 100, 50, 800, 600}, two, true},
      {"on the second display", {true, 2000, 10, 1000, 1000}, two, true},
      {"across both displays", {true, 1500, 10, 800, 600}, two, false},
      {"on a display now gone", {true, 2000, 10, 800, 600}, {two[0]}, false},
      {"filling a display exactly", {true, 0, 0, 1920, 1080}, two, true},
      {"one point over the edge", {true, 1, 0, 1920, 1080}, two, false},
      {"left of every display", {true, -10, 0, 800, 600}, two, false},
      {"smaller than the least window", {true, 0, 0, 639, 480}, two, false},
      {"not known", {false, 0, 0, 800, 600}, two, false},
  };
  // The least window is 640x480, so a width of 639 fails by one even with room to spare. The flag
  // that opens a place says whether it is known; without it a fitting rectangle is still refused.
  for (const Case& c : cases)
    EXPECT_EQ(SdlHost::PlaceFits(c.place, c.displays, 640, 480), c.fits) << c.name;
}

}  // namespace
