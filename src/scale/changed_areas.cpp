#include "scale/changed_areas.h"

#include <algorithm>
#include <cstdint>

#include "base/bit_runs.h"

namespace {

// The areas with the rows taken in bands of `band` rows; false when they come to more than
// `most`.
bool AreasInBands(const ChangedTiles& tiles, int width, int height, int band, int most,
                  std::vector<PixelRect>* areas) {
  areas->clear();
  // The areas that reach down to `openBottom` (those of the last band with a change), which
  // a run of the next band grows when it covers the same columns and starts there.
  std::vector<size_t> open, reached;
  int openBottom = -1;
  for (int top = 0; top < height; top += band) {
    const int end = std::min(height, top + band);
    uint64_t mask = 0;
    int first = -1, last = -1;
    for (int y = top; y < end; ++y) {
      if (!tiles.rows[y]) continue;
      mask |= tiles.rows[y];
      if (first < 0) first = y;
      last = y;
    }
    if (!mask) continue;
    reached.clear();
    int t = 0, run = 0;
    while (TakeBitRun(&mask, &t, &run)) {
      const int x0 = t * tiles.width;
      const int x1 = std::min(width, (t + run) * tiles.width);
      if (x0 >= x1) continue;
      auto same = std::find_if(open.begin(), open.end(), [&](size_t i) {
        return (*areas)[i].x == x0 && (*areas)[i].w == x1 - x0;
      });
      if (openBottom == first && same != open.end()) {
        (*areas)[*same].h = last + 1 - (*areas)[*same].y;
        reached.push_back(*same);
        continue;
      }
      if (static_cast<int>(areas->size()) >= most) return false;
      reached.push_back(areas->size());
      areas->push_back({x0, first, x1 - x0, last + 1 - first});
    }
    open.swap(reached);
    openBottom = last + 1;
  }
  return true;
}

// The box around every changed tile.
PixelRect Bounds(const ChangedTiles& tiles, int width, int height) {
  int x0 = width, y0 = height, x1 = 0, y1 = 0;
  for (int y = 0; y < height; ++y) {
    uint64_t mask = tiles.rows[y];
    int t = 0, run = 0;
    while (TakeBitRun(&mask, &t, &run)) {
      const int a = t * tiles.width, b = std::min(width, (t + run) * tiles.width);
      if (a >= b) continue;
      x0 = std::min(x0, a);
      x1 = std::max(x1, b);
      y0 = std::min(y0, y);
      y1 = y + 1;
    }
  }
  return x0 < x1 ? PixelRect{x0, y0, x1 - x0, y1 - y0} : PixelRect{};
}

}  // namespace

std::vector<PixelRect> TileAreas(const ChangedTiles& tiles, int width, int height, int most) {
  std::vector<PixelRect> areas;
  if (!tiles.Known() || width <= 0 || height <= 0 || most <= 0) return areas;
  for (int band = 1; band < 2 * height; band *= 2) {
    if (AreasInBands(tiles, width, height, band, most, &areas)) return areas;
  }
  areas.clear();
  const PixelRect box = Bounds(tiles, width, height);
  if (!box.Empty()) areas.push_back(box);
  return areas;
}
