// The sprite side of CVideo: the table ordered by layer and the operations that change what
// the screen shows, each marking the rectangles concerned in the dirty list.
#include <algorithm>
#include <cstdlib>

#include "platform/machine.h"
#include "video/sprite_rect.h"
#include "video/video.h"

namespace {
constexpr int32_t kTableGrowth = 32;

double Area(const Rect& r) {
  // In double: the bounding rectangle of a far jump can exceed what 64-bit products hold.
  return (static_cast<double>(r.right) - r.left + 1) * (static_cast<double>(r.bottom) - r.top + 1);
}
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Min(int32_t a, int32_t b) {
  return a < b ? a : b;
}
int32_t Max(int32_t a, int32_t b) {
  return a > b ? a : b;
}
}  // namespace

Sprite* CVideo::FindSprite(int32_t id) const {
  if (!initialised) return nullptr;
  for (int32_t i = 0; i < spriteCount; ++i) {
    if (sprites[i].id == id) return &sprites[i];
  }
  return nullptr;
}

void CVideo::MarkMove(const Rect& before, const Rect& after, bool changed) {
  Rect u{Min(before.left, after.left), Min(before.top, after.top), Max(before.right, after.right),
         Max(before.bottom, after.bottom)};
  if (Area(before) + Area(after) < Area(u)) {
    Mark(before, changed);
    Mark(after, changed);
  } else {
    Mark(u, changed);
  }
}

int32_t CVideo::CreateSprite(const uint8_t* picture, Point position, int32_t layer,
                             uint32_t flags) {
  if (!initialised) return 0;
  const int32_t id = nextId;
  nextId = Add(nextId, 1);
  if (spriteCount == spriteCapacity) {
    spriteCapacity += kTableGrowth;
    void* grown = faults.growTable
                      ? nullptr
                      : std::realloc(sprites, sizeof(Sprite) * static_cast<size_t>(spriteCapacity));
    if (!grown) {
      Close();
      pc_.Con().Printf(" \xFE Critical error: No memory.\n");
      return 0;
    }
    sprites = static_cast<Sprite*>(grown);
  }
  int32_t slot = spriteCount;
  while (slot > 0 && layer < sprites[slot - 1].layer) {
    sprites[slot] = sprites[slot - 1];
    --slot;
  }
  sprites[slot] = Sprite{id, flags, layer, position.x, position.y, picture};
  ++spriteCount;
  if (flags & SPRITE_VISIBLE) Mark(SpriteRect(position.x, position.y, picture));
  return id;
}

// DOS: the halving is an arithmetic shift, so a picture larger than the screen lands at a
// negative position rounded towards minus infinity, not towards zero.
int32_t CVideo::CreateCentredSprite(const uint8_t* picture, uint32_t flags) {
  if (!initialised) return 0;
  Point at{(displayMode.pixelsPerLine - BtmWidth(picture)) >> 1,
           (displayMode.yRes - BtmHeight(picture)) >> 1};
  return CreateSprite(picture, at, 0, flags);
}

int32_t CVideo::CreateCentredTopSprite(const uint8_t* picture, uint32_t flags) {
  if (!initialised) return 0;
  Point at{(displayMode.xRes - BtmWidth(picture)) >> 1,
           (displayMode.yRes - BtmHeight(picture)) >> 1};
  return CreateSprite(picture, at, 10, flags);
}

void CVideo::DeleteSprite(int32_t id) {
  Sprite* s = FindSprite(id);
  if (!s) return;
  if (s->flags & SPRITE_VISIBLE) Mark(SpriteRect(s->x, s->y, s->picture));
  for (Sprite* next = s + 1; next < sprites + spriteCount; ++next) next[-1] = *next;
  --spriteCount;
}

void CVideo::MoveSprite(int32_t id, Point position) {
  Sprite* s = FindSprite(id);
  if (!s) return;
  if (s->flags & SPRITE_VISIBLE) {
    // A move to where the sprite is changes nothing on the screen (a redraw is asked for
    // through its state, never through a move).
    const bool moved = position.x != s->x || position.y != s->y;
    MarkMove(SpriteRect(s->x, s->y, s->picture), SpriteRect(position.x, position.y, s->picture),
             moved);
  }
  s->x = position.x;
  s->y = position.y;
}

void CVideo::MoveSpriteBy(int32_t id, Point offset) {
  Sprite* s = FindSprite(id);
  if (!s) return;
  MoveSprite(id, Point{Add(s->x, offset.x), Add(s->y, offset.y)});
}

void CVideo::ShowSprite(int32_t id) {
  Sprite* s = FindSprite(id);
  if (!s || (s->flags & SPRITE_VISIBLE)) return;
  Mark(SpriteRect(s->x, s->y, s->picture));
  s->flags |= SPRITE_VISIBLE;
}

void CVideo::HideSprite(int32_t id) {
  Sprite* s = FindSprite(id);
  if (!s || !(s->flags & SPRITE_VISIBLE)) return;
  Mark(SpriteRect(s->x, s->y, s->picture));
  s->flags &= ~SPRITE_VISIBLE;
}

// No caller changes the visibility through a state, but one that does gets what it would
// see: a sprite that goes away leaves its old place dirty, one that appears its new place.
void CVideo::StoreState(Sprite& sprite, const SpriteState& state, int32_t x, int32_t y) {
  const bool wasVisible = (sprite.flags & SPRITE_VISIBLE) != 0;
  const bool willBeVisible = (state.flags & SPRITE_VISIBLE) != 0;
  const Rect before = SpriteRect(sprite.x, sprite.y, sprite.picture);
  const Rect after = SpriteRect(x, y, state.picture);
  if (wasVisible && willBeVisible) {
    MarkMove(before, after);
  } else if (wasVisible) {
    Mark(before);
  } else if (willBeVisible) {
    Mark(after);
  }
  // DOS: the entry keeps its place in the table; a new layer is stored, not sorted in.
  sprite.flags = state.flags;
  sprite.layer = state.layer;
  sprite.x = x;
  sprite.y = y;
  sprite.picture = state.picture;
}

void CVideo::SetSprite(int32_t id, const SpriteState& state) {
  Sprite* s = FindSprite(id);
  if (s) StoreState(*s, state, state.x, state.y);
}

void CVideo::SetSpriteOfFixedPictures(int32_t id, const SpriteState& state) {
  Sprite* s = FindSprite(id);
  if (!s) return;
  const bool same = s->flags == state.flags && s->layer == state.layer && s->x == state.x &&
                    s->y == state.y && s->picture == state.picture;
  if (!same) {
    StoreState(*s, state, state.x, state.y);
    return;
  }
  // The state it has: the dirty list as a redraw marks it, and nothing changed.
  if (s->flags & SPRITE_VISIBLE) Mark(SpriteRect(s->x, s->y, s->picture), false);
}

void CVideo::SetSpriteRelative(int32_t id, const SpriteState& state) {
  Sprite* s = FindSprite(id);
  if (s) StoreState(*s, state, Add(s->x, state.x), Add(s->y, state.y));
}

void CVideo::RedrawSpriteRows(int32_t id, int32_t top, int32_t bottom, int32_t step) {
  Sprite* s = FindSprite(id);
  if (!s || !(s->flags & SPRITE_VISIBLE)) return;
  const Rect whole = SpriteRect(s->x, s->y, s->picture);
  dirty.AddDirtyRect(whole);
  if (step < 1) step = 1;
  // The first of the rows that lies on the screen, keeping their step.
  int64_t first = static_cast<int64_t>(whole.top) + std::max(top, 0);
  const int64_t from = std::max(whole.top, changes_.screen.top);
  if (first < from) first += (from - first + step - 1) / step * step;
  const int64_t last = std::min<int64_t>(static_cast<int64_t>(whole.top) + bottom,
                                         std::min(whole.bottom, changes_.screen.bottom));
  if (last < first) return;
  const Rect rows{std::max(whole.left, changes_.screen.left), static_cast<int32_t>(first),
                  std::min(whole.right, changes_.screen.right), static_cast<int32_t>(last)};
  if (rows.right < rows.left) return;
  if (step == 1 || band_.step != 0) {
    // One band a pass; any other is composed as a whole rectangle.
    changes_.AddDirtyRect(rows);
    return;
  }
  band_ = RowBand{rows.left, rows.top, rows.right, rows.bottom, step};
}

SpriteState CVideo::GetSprite(int32_t id) const {
  const Sprite* s = FindSprite(id);
  if (!s) return SpriteState{0, 0, 0, 0, nullptr};
  return SpriteState{s->flags, s->layer, s->x, s->y, s->picture};
}

Point CVideo::GetSpritePos(int32_t id) const {
  const Sprite* s = FindSprite(id);
  return s ? Point{s->x, s->y} : Point{0, 0};
}

int CVideo::IsSpriteVisible(int32_t id) const {
  const Sprite* s = FindSprite(id);
  return s && (s->flags & SPRITE_VISIBLE) ? 1 : 0;
}
