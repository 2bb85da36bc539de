/*
 * Gathers changed rectangles, clipped to the screen, and returns the parts of a given rectangle
 * they cover. When a 17th would be needed or the area passes areaBudget, count becomes -1: further
 * additions are ignored and ClipToDirty clips against the whole screen.
 */
#include <cstdint>

#include "video/video.h"

namespace {
// Edges are inclusive: left 0 and right 9 span 10 pixels.
int64_t Area(const Rect& r) {
  return static_cast<int64_t>(r.right - r.left + 1) * (r.bottom - r.top + 1);
}
bool Within(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}
bool Empty(const Rect& r) {
  return r.right < r.left || r.bottom < r.top;
}
}  // namespace

void DirtyList::AddDirtyRect(const Rect& r) {
  if (count == -1) return;
  Rect c = Intersect(r, screen);
  if (Empty(c)) return;
  int32_t i = 0;
  while (i != count) {
    const Rect& e = rects[i];
    if (Within(c, e)) return;
    if (Within(e, c)) {
      area -= static_cast<int32_t>(Area(e));
      --count;
      // The last rectangle fills the gap and i stays put, so the one moved in is tested too.
      rects[i] = rects[count];
      continue;
    }
    ++i;
  }
  if (count == 16) {
    count = -1;
    return;
  }
  // Taken wide: one clipped rectangle of a very large mode could pass 32 bits on its own.
  int64_t sum = static_cast<int64_t>(area) + Area(c);
  area = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
  if (sum > areaBudget) {
    count = -1;
    return;
  }
  rects[count++] = c;
}

// The result points into hits, so the next call that finds an overlap overwrites it.
int DirtyList::ClipToDirty(const Rect& r, const Rect** out) {
  int n = 0;
  for (int32_t i = 0; i < count; ++i) {
    Rect h = Intersect(r, rects[i]);
    if (!Empty(h)) hits[n++] = h;
  }
  if (n > 0) {
    *out = hits;
    return n;
  }
  if (count == -1) {
    Rect h = Intersect(r, screen);
    if (!Empty(h)) {
      hits[0] = h;
      *out = hits;
      return 1;
    }
  }
  return 0;
}
