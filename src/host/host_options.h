// How the user asked the SDL host to show the reader (--scale, --scaling, --fullscreen,
// --fps) and what the window is called.
#pragma once

#include <functional>
#include <string>

#include "scale/scale_mode.h"

// Where the window was and how large, in the desktop's window points.
struct WindowPlace {
  bool known = false;
  int x = 0, y = 0, width = 0, height = 0;
};

struct HostOptions {
  std::string title = "vkmag";
  int scale = 0;  // window size as a multiple of 640x480; 0 = the largest that fits
  ScaleMode scaling = ScaleMode::Sharp;
  bool fullscreen = false;  // borderless on the window's display
  int fps = 60;             // passes per second; 0 = as fast as the machine allows
  // The window's place in an earlier run: taken when it still fits on a display.
  WindowPlace place;
  // A shelf's window stays up while one magazine ends and the next screen starts (the
  // card back in text mode between them); otherwise text mode closes it, as a DOS
  // program's end left its graphics behind.
  bool keepWindow = false;
  // A screen reads typed text (a shelf's search), so dead keys and the Compose key must
  // compose; the reader's own screens act on keys alone (host/keys_only_input.h).
  bool typedText = false;
  // Called once when the window is closed (close button, Alt+F4, Ctrl+Q): the run then ends.
  std::function<void()> onClose;
};
