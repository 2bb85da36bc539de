// The reader's main screen built in-process, as the start-up builds it, on a configured
// virtual PC with no host: the silent sound kit on the machine's clock, the magazine's
// entries, the mouse, the display, the fonts and the main screen's sprites. Passes then run
// through MainLoopPass with input pushed into `driver` and the machine's keyboard.
#pragma once

#include <memory>
#include <string>

#include "app/viewer_state.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/vbe_card.h"

class MainScreenRig {
 public:
  MainScreenRig();
  // Gives back what the reader keeps to the end of the run (its fixed pictures, fonts and
  // last document), so a leak checker sees only real leaks, and closes the sound kit.
  ~MainScreenRig();
  MainScreenRig(const MainScreenRig&) = delete;
  MainScreenRig& operator=(const MainScreenRig&) = delete;

  // Opens the magazine in `folder` (its archive `archive`, or data/ when null) and builds
  // the main screen. On failure returns false with the step that failed in `failed`.
  bool Start(const std::string& folder, const char* archive, std::string* failed);

  Machine pc;
  VbeCard card;
  MouseDriver driver;
  std::unique_ptr<ViewerState> state;
};
