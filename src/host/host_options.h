// How the user asked the SDL host to show the reader (--scale, --scaling, --fullscreen,
// --fps) and what the window is called.
#pragma once

#include <string>

struct HostOptions {
  enum Scaling { Sharp, Integer, Nearest };

  std::string title = "vkmag";
  int scale = 0;  // window size as a multiple of 640x480; 0 = the largest that fits
  Scaling scaling = Sharp;
  bool fullscreen = false;  // borderless on the window's display
  int fps = 60;             // passes per second; 0 = as fast as the machine allows
};
