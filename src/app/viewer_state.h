// ViewerState: everything the shell keeps for the whole run, every subsystem by value.
#pragma once

#include <cstdint>
#include <functional>

#include "app/random.h"
#include "input/mouse.h"
#include "pages/docview.h"
#include "pages/glass.h"
#include "platform/ims.h"
#include "resource/resource.h"
#include "video/video.h"

class Machine;

// The fixed pictures, in the order they are loaded.
enum FixedPicture {
  kPicBackground,
  kPicPointerNormal,
  kPicPointerLeft,
  kPicPointerRight,
  kPicHelp,
  kPicMusic,
  kPicMenu,
  kPicBack,
  kPicAnim,
  kPicExit,
  kFixedPictureCount
};
extern const char* const kFixedPictureNames[kFixedPictureCount];
constexpr int kAnimationFrames = 15;

// The sprites of the main screen, in the order of creation.
enum MainSprite {
  kSprBackground,
  kSprPointer,
  kSprPage,
  kSprTitle,
  kSprPageNumber,
  kSprHelpHighlight,
  kSprMusicHighlight,
  kSprMenuHighlight,
  kSprBackHighlight,
  kSprAnimHighlight,
  kSprExitHighlight,
  kSprCornerAnimation,
  kMainSpriteCount
};

constexpr int32_t kNoHighlight = 255;

struct ViewerState {
  explicit ViewerState(Machine& machine) : pc(machine), video(machine), mouse(machine) {}

  Machine& pc;  // the virtual PC under the reader (not part of the DOS state)

  CDocView docView;
  CVideo video;
  SoundSetup soundSetup{};
  CGlass glass;
  CResource resources;
  CMouse mouse;
  SpriteState scratchState{};
  Point scratchPoint{};
  const uint8_t* fixedPictures[kFixedPictureCount] = {};
  const uint8_t* animationFrames[kAnimationFrames] = {};
  int32_t sprites[kMainSpriteCount] = {};
  int32_t introOn = 1;
  int32_t animOn = 1;
  int32_t quit = 0;
  int32_t exitCountdown = 0;
  int32_t highlight = kNoHighlight;
  int32_t animStep = 0;
  int32_t animHold = 0;
  int32_t songIndex = 0;
  bool preview = false;  // the port's: vkmag-tool preview drives this reader
  ProgramRandom random;

  // The port's: opens the place the magazine was left at, when the reader offers it (F6);
  // true when it turned the page.
  std::function<bool()> continueReading;
};
