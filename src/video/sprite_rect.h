// A sprite's screen rectangle, from its position and its picture's header.
#pragma once

#include <cstdint>

#include "video/btm.h"
#include "video/video.h"

// Taken wide and clamped, so a sprite near the ends of the coordinate range cannot wrap
// around; a missing picture counts as an empty one.
inline Rect SpriteRect(int32_t x, int32_t y, const uint8_t* picture) {
  int64_t width = picture ? BtmWidth(picture) : 0;
  int64_t height = picture ? BtmHeight(picture) : 0;
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  };
  return Rect{x, y, clamp(x + width - 1), clamp(y + height - 1)};
}
