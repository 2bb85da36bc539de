// A rectangle of screen pixels, as the sprites, the dirty list and the VESA layer name one.
#pragma once

#include <cstdint>

// Inclusive on all four sides; empty when right < left or bottom < top.
struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
