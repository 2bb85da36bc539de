// The display side of CVideo: Init, Close and the frame composition.
#include "video/video.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/machine.h"
#include "video/blit.h"
#include "video/btm.h"
#include "video/sprite_rect.h"

namespace {
constexpr int kScreenMode = 0x111;
constexpr int32_t kTableGrowth = 32;
}  // namespace

int CVideo::Init() {
  if (initialised) return 1;
  if (!VesaInit(pc_)) return 0;
  if (!VesaSetMode(pc_, kScreenMode, 1, &displayMode)) {
    // The layer would stay started with nothing of ours on the screen; it is taken down so
    // no DOS block outlives the failure. The display is in the saved mode either way.
    VesaShutdown(pc_);
    return 0;
  }
  // The composition writes pixelsPerLine x yRes pixels; a card whose bits per pixel do not
  // divide its scan line evenly would make that more than frameBytes, so the buffer is
  // never smaller than what is drawn into it.
  size_t frameBytes = displayMode.frameBytes > 0 ? static_cast<size_t>(displayMode.frameBytes) : 0;
  size_t drawnBytes = displayMode.pixelsPerLine > 0 && displayMode.yRes > 0
                          ? 2 * static_cast<size_t>(displayMode.pixelsPerLine) *
                                static_cast<size_t>(displayMode.yRes)
                          : 0;
  size_t bufferBytes = frameBytes > drawnBytes ? frameBytes : drawnBytes;
  // A zero-byte request counts as a failed allocation.
  if (!faults.screenBuffer && bufferBytes > 0 && frameBytes > 0) {
    buffer = static_cast<uint16_t*>(std::malloc(bufferBytes));
  }
  if (!faults.spriteTable) {
    sprites = static_cast<Sprite*>(std::malloc(sizeof(Sprite) * kTableGrowth));
  }
  initialised = 1;
  if (!buffer || !sprites) {
    Close();
    pc_.Con().Printf(" \xFE Critical error: No memory for screen buffer.\n");
    return 0;
  }
  nextId = 1;
  spriteCount = 0;
  spriteCapacity = kTableGrowth;
  dirty.count = -1;
  dirty.area = 0;
  dirty.areaBudget = (displayMode.pixelsPerLine / 2) * displayMode.yRes;
  dirty.screen = Rect{0, 0, displayMode.pixelsPerLine - 1, displayMode.yRes - 1};
  changes_ = dirty;
  band_ = RowBand{};
  const int64_t screenArea = static_cast<int64_t>(displayMode.pixelsPerLine) * displayMode.yRes;
  changes_.areaBudget = static_cast<int32_t>(std::min<int64_t>(screenArea, INT32_MAX));
  return 1;
}

void CVideo::Close() {
  if (!initialised) return;
  // The card may show the frame from the buffer itself until the mode changes, so the
  // display is taken down before the buffer goes.
  VesaShutdown(pc_);
  std::free(buffer);
  buffer = nullptr;
  std::free(sprites);
  sprites = nullptr;
  spriteCount = 0;
  spriteCapacity = 0;
  initialised = 0;
}

void CVideo::DrawSprite(const Sprite& sprite, DirtyList& area) {
  const Rect r = SpriteRect(sprite.x, sprite.y, sprite.picture);
  const Rect* hits = nullptr;
  const int n = area.ClipToDirty(r, &hits);
  for (int k = 0; k < n; ++k) DrawPart(sprite, hits[k]);
}

// The band's rows that cross the sprite, each clipped to the sprite and the screen.
void CVideo::DrawSpriteRows(const Sprite& sprite, const RowBand& band) {
  const Rect r = SpriteRect(sprite.x, sprite.y, sprite.picture);
  const int32_t left = std::max({r.left, band.left, dirty.screen.left});
  const int32_t right = std::min({r.right, band.right, dirty.screen.right});
  if (right < left) return;
  for (int32_t y = band.top; y <= band.bottom; y += band.step) {
    if (y >= r.top && y <= r.bottom) DrawPart(sprite, Rect{left, y, right, y});
  }
}

void CVideo::DrawPart(const Sprite& sprite, const Rect& h) {
  const int32_t width = BtmWidth(sprite.picture);
  const int32_t pitch = displayMode.pixelsPerLine;
  const uint16_t* pixels = BtmPixels(sprite.picture);
  const int32_t columns = h.right - h.left + 1;
  const int32_t rows = h.bottom - h.top + 1;
  // The part lies inside the sprite's rectangle, so both offsets are inside the picture.
  const uint16_t* src = pixels +
                        static_cast<int64_t>(h.top - static_cast<int64_t>(sprite.y)) * width +
                        (h.left - static_cast<int64_t>(sprite.x));
  uint16_t* dst = buffer + static_cast<int64_t>(h.top) * pitch + h.left;
  if (sprite.flags & SPRITE_KEYED) {
    CopyKeyed(dst, pitch, src, width, columns, rows);
  } else if (OpaqueCopyUses32Bit(columns, width - columns, pitch - columns)) {
    CopyOpaque32(dst, pitch, src, width, columns, rows);
  } else {
    CopyOpaque16(dst, pitch, src, width, columns, rows);
  }
}

void CVideo::UpdateScreen() {
  if (!initialised || spriteCount == 0) return;
  // A whole screen composed covers any band.
  const bool banded = band_.step > 0 && changes_.count >= 0;
  if (changes_.count != 0 || banded) {
    for (int32_t i = 0; i < spriteCount; ++i) {
      const Sprite& s = sprites[i];
      if (!(s.flags & SPRITE_VISIBLE) || !s.picture) continue;
      if (changes_.count != 0) DrawSprite(s, changes_);
      if (banded) DrawSpriteRows(s, band_);
    }
  }
  if (banded) {
    copied_.assign(changes_.rects, changes_.rects + changes_.count);
    for (int32_t y = band_.top; y <= band_.bottom; y += band_.step) {
      copied_.push_back(Rect{band_.left, y, band_.right, y});
    }
    VesaCopyChangesToScreen(pc_, buffer, copied_.data(), static_cast<int>(copied_.size()));
  } else {
    VesaCopyChangesToScreen(pc_, buffer, changes_.rects, changes_.count);
  }
  dirty.Reset();
  changes_.Reset();
  band_ = RowBand{};
}
