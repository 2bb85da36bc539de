// The parts of a frame that changed, as few rectangles as the changed tiles allow: what a
// presenter that uploads rectangles (a page's WebGL texture) hands over instead of the
// bounding boxes, which hold many times more pixels than changed when a change is scattered.
#pragma once

#include <vector>

#include "scale/soft_scaler.h"

// Rectangles of whole tiles (clipped to width x height) covering every changed tile and
// nothing else where that takes at most `most` of them: runs of tiles on rows next to each
// other join when they cover the same columns. Where that gives too many, the rows are
// taken together in bands of 2, 4, 8... rows, each band's tiles the union of its rows'.
// Empty when no tile changed; `tiles` must be known.
std::vector<PixelRect> TileAreas(const ChangedTiles& tiles, int width, int height, int most);
