// How the 640x480 picture is scaled into the window. The names are what --scaling (and any
// other place a person types the mode) accepts; a mode's position in kScaleModeNames is its
// value.
#pragma once

#include "base/named_choice.h"

enum class ScaleMode { Sharp, Integer, Nearest };

inline constexpr NamedChoice kScaleModeNames[] = {
    {"sharp", "a whole-number upscale, then a smooth resize keeping 4:3"},
    {"integer", "pixel-perfect at the largest whole multiple, with black bars"},
    {"nearest", "plain nearest-neighbour, keeping 4:3"},
};

inline const char* ScaleModeName(ScaleMode mode) {
  return kScaleModeNames[static_cast<int>(mode)].name;
}
