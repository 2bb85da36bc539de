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
  const int64_t screenArea = static_cast<int64_t>(displayMode.pixelsPerLine) * displayMode.yRes;
  changes_.areaBudget = static_cast<int32_t>(std::min<int64_t>(screenArea, INT32_MAX));
  return 1;
}

void CVideo::Close() {
  if (!initialised) return;
  std::free(buffer);
  buffer = nullptr;
  std::free(sprites);
  sprites = nullptr;
  spriteCount = 0;
  spriteCapacity = 0;
  VesaShutdown(pc_);
  initialised = 0;
}

void CVideo::DrawSprite(const Sprite& sprite, DirtyList& area) {
  const int32_t width = BtmWidth(sprite.picture);
  const Rect r = SpriteRect(sprite.x, sprite.y, sprite.picture);
  const Rect* hits = nullptr;
  const int n = area.ClipToDirty(r, &hits);
  const int32_t pitch = displayMode.pixelsPerLine;
  const uint16_t* pixels = BtmPixels(sprite.picture);
  for (int k = 0; k < n; ++k) {
    const Rect& h = hits[k];
    const int32_t columns = h.right - h.left + 1;
    const int32_t rows = h.bottom - h.top + 1;
    // The hit lies inside the sprite's rectangle, so both offsets are inside the picture.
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
}

void CVideo::UpdateScreen() {
  if (!initialised || spriteCount == 0) return;
  if (changes_.count != 0) {
    for (int32_t i = 0; i < spriteCount; ++i) {
      const Sprite& s = sprites[i];
      if ((s.flags & SPRITE_VISIBLE) && s.picture) DrawSprite(s, changes_);
    }
  }
  VesaCopyChangesToScreen(pc_, buffer, changes_.rects, changes_.count);
  dirty.Reset();
  changes_.Reset();
}
