// The main screen's sprites as the start-up creates them (after the centred background),
// and the entries it loads for them: one table for the reader and for the toolkit's page
// pictures.
#pragma once

#include <cstdint>

#include "app/viewer_state.h"

struct SpritePlacement {
  MainSprite sprite;
  int picture;  // a FixedPicture, or one of the pictures below
  int32_t x, y, layer;
  uint32_t flags;
};
// The pictures that are not fixed: the document view's three canvases and frame 0.
constexpr int kPageCanvas = -1, kTitleCanvas = -2, kPageNumberCanvas = -3, kFrame0 = -4;
constexpr int kMainSpritePlacements = 11;
extern const SpritePlacement kMainSprites[kMainSpritePlacements];

extern const char* const kFrameNames[kAnimationFrames];
