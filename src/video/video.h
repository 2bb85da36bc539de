// CVideo: the screen buffer, the sprite table, the dirty-rectangle list and the frame
// composition, over the VESA layer (vesa.h).
//
// Failure modes: Init returns 0 after printing the reason on the restored text screen
// (" ■ ..." messages of the VESA layer, or the screen-buffer message). CreateSprite returns
// 0 when the table cannot grow; the object is then closed, and every later call on it does
// nothing. An id that names no sprite makes every operation do nothing; the queries then
// return zeros.
#pragma once

#include <cstdint>
#include <vector>

#include "video/rect.h"
#include "video/vesa.h"

class Machine;

constexpr uint32_t SPRITE_VISIBLE = 1;
constexpr uint32_t SPRITE_KEYED = 2;

struct Point {
  int32_t x;
  int32_t y;
};

struct SpriteState {
  uint32_t flags;
  int32_t layer;
  int32_t x;
  int32_t y;
  const uint8_t* picture;  // a BTM picture; referred to, not owned
};

struct Sprite {
  int32_t id;
  uint32_t flags;
  int32_t layer;
  int32_t x;
  int32_t y;
  const uint8_t* picture;
};

struct DirtyList {
  Rect rects[16];
  Rect hits[16];
  int32_t count = -1;  // -1: the whole screen is dirty
  int32_t area = 0;
  int32_t areaBudget = 2147483647;
  Rect screen{0, 0, 2147483647, 2147483647};

  void AddDirtyRect(const Rect& r);
  // Writes the parts of r that are dirty into `hits`; returns how many, and points `out`
  // at `hits` when there are any (else leaves it).
  int ClipToDirty(const Rect& r, const Rect** out);
  void Reset() {
    count = 0;
    area = 0;
  }
};

// Failures a test can inject into the memory CVideo asks for.
struct VideoFaults {
  bool screenBuffer = false;  // Init cannot allocate the screen buffer
  bool spriteTable = false;   // Init cannot allocate the sprite table
  bool growTable = false;     // CreateSprite cannot grow a full table
};

class CVideo {
 public:
  explicit CVideo(Machine& pc) : pc_(pc) {}
  ~CVideo() { Close(); }
  CVideo(const CVideo&) = delete;
  CVideo& operator=(const CVideo&) = delete;

  int Init();
  void Close();
  bool IsInitialised() const { return initialised != 0; }

  int32_t CreateSprite(const uint8_t* picture, Point position, int32_t layer, uint32_t flags);
  int32_t CreateCentredSprite(const uint8_t* picture, uint32_t flags);
  int32_t CreateCentredTopSprite(const uint8_t* picture, uint32_t flags);
  void DeleteSprite(int32_t id);
  void MoveSprite(int32_t id, Point position);
  void MoveSpriteBy(int32_t id, Point offset);
  void ShowSprite(int32_t id);
  void HideSprite(int32_t id);
  void SetSprite(int32_t id, const SpriteState& state);
  // SetSprite for a sprite whose pictures' pixels never change (the pointer's): the dirty
  // list is marked as SetSprite marks it, but the pass composes it again only when the state
  // differs, since then nothing on the screen can have changed.
  void SetSpriteOfFixedPictures(int32_t id, const SpriteState& state);
  void SetSpriteRelative(int32_t id, const SpriteState& state);
  SpriteState GetSprite(int32_t id) const;
  Point GetSpritePos(int32_t id) const;
  int IsSpriteVisible(int32_t id) const;
  // A redraw request: GetSprite then SetSprite with the unchanged state.
  void RedrawSprite(int32_t id) { SetSprite(id, GetSprite(id)); }
  // RedrawSprite for a picture whose pixels changed only on rows top, top + step, ... up to
  // bottom (of the picture): the dirty list is marked as RedrawSprite marks it, and the pass
  // composes and copies only those rows.
  void RedrawSpriteRows(int32_t id, int32_t top, int32_t bottom, int32_t step);

  void UpdateScreen();

  // For tests, benchmarks and the tools.
  const DisplayMode& Mode() const { return displayMode; }
  uint16_t* Buffer() { return buffer; }
  const DirtyList& Dirty() const { return dirty; }
  // What the pass composes and copies: every rectangle the dirty list was given, a pixel
  // redraw only where its pixels lie, and no budget short of the whole screen.
  const DirtyList& Changes() const { return changes_; }
  // Rows of the screen a pass composes and copies beside Changes(): every step-th from top
  // to bottom, from left to right (step 0: none).
  struct RowBand {
    int32_t left = 0, top = 0, right = -1, bottom = -1, step = 0;
  };
  const RowBand& Band() const { return band_; }
  int32_t SpriteCount() const { return spriteCount; }
  int32_t SpriteCapacity() const { return spriteCapacity; }
  const Sprite* Sprites() const { return sprites; }
  VideoFaults faults;

 private:
  Sprite* FindSprite(int32_t id) const;
  // Marks old and new by the move rule: both, or their bounding rectangle alone.
  void MarkMove(const Rect& before, const Rect& after, bool changed = true);
  // SetSprite and SetSpriteRelative once the new position is known.
  void StoreState(Sprite& sprite, const SpriteState& state, int32_t x, int32_t y);
  // Marks the dirty list, and the changes too unless `changed` is false.
  void Mark(const Rect& r, bool changed) {
    dirty.AddDirtyRect(r);
    if (changed) changes_.AddDirtyRect(r);
  }
  void DrawSprite(const Sprite& sprite, DirtyList& area);
  void DrawSpriteRows(const Sprite& sprite, const RowBand& band);
  // One rectangle of the sprite, inside both the sprite and the screen.
  void DrawPart(const Sprite& sprite, const Rect& part);
  void Mark(const Rect& r) { Mark(r, true); }

  // Display side.
  int initialised = 0;
  DisplayMode displayMode{};
  uint16_t* buffer = nullptr;
  // Sprite side.
  int32_t nextId = 1;
  Sprite* sprites = nullptr;
  int32_t spriteCount = 0;
  int32_t spriteCapacity = 0;
  DirtyList dirty;
  // The dirty list stands for what the DOS reader composed, which was often the whole screen
  // for a small change. Everywhere else on the screen, composing again writes what is there
  // already (each pixel is the topmost opaque sprite's, or stays as it was), so the pass
  // composes and copies only this list of what changed.
  DirtyList changes_;
  RowBand band_;              // a redraw of every other row, say, kept as rows
  std::vector<Rect> copied_;  // what a banded pass copies: the changes, then the band's rows

  Machine& pc_;
};
