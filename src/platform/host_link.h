// What the virtual PC needs from the world around it. The SDL host and the headless host
// (src/host/) implement it; the machine and its devices call it.
#pragma once

#include <cstdint>
#include <string>

// The parts of a frame that differ from the frame shown before it, as rectangles in screen
// pixels (half-open: x..x+w, y..y+h), at most kMax of them. `whole` means the host must take
// the frame as all new (the first frame of a mode); with `whole` false and no rectangles the
// frame is the one already on show.
struct FrameChanges {
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  static constexpr int kMax = 16;
  Rect rects[kMax];
  int count = 0;
  bool whole = true;
  // Finer, when known: for each screen row a mask of the tiles that changed (bit t covers
  // pixels t * tileWidth up to the next tile). Every marked tile lies in a rectangle, and
  // no pixel outside the marked tiles changed. Null: all of each rectangle may have.
  const uint64_t* rowTiles = nullptr;
  int tileWidth = 0;

  bool Unchanged() const { return !whole && count == 0; }
};

class HostLink {
 public:
  virtual ~HostLink() = default;
  // The card entered a graphics mode (open the window) or went back to text mode (close it).
  virtual void VideoModeChanged(bool graphics, int width, int height) = 0;
  // The card's retrace: show this frame (RGB565, `pitch_px` pixels a row). The host also
  // paces the pass rate and feeds input to the machine's devices here. `pixels` is the frame
  // on show whenever the host is called, up to the next retrace or mode change, and may be
  // drawn into between calls.
  virtual void Present(const uint16_t* pixels, int width, int height, int pitch_px) = 0;
  // A host that answers true is handed what changed since the last retrace instead, so it
  // converts and pushes only those parts. `pixels` (video memory, the program's frame lent
  // to the card, or the card's copy of the frame) is the frame on show whenever the host is
  // called (a retrace, an idle turn, a mode change), and the host reads it only then: the
  // program may draw its next frame into it in between.
  virtual bool WantsChanges() const { return false; }
  virtual void PresentChanges(const uint16_t* pixels, int width, int height, int pitch_px,
                              const FrameChanges& changes) {
    Present(pixels, width, height, pitch_px);
  }
  // One turn of a busy wait: pump events and sleep a little (or move a virtual clock on).
  virtual void Idle() = 0;
  // Milliseconds since the program started.
  virtual uint32_t Milliseconds() = 0;
  // The user closed the window, pressed Ctrl+Q/Alt+F4, or the script is done.
  virtual bool CloseRequested() const = 0;
  // A line shown beside the window's title (a preview's source error); "" shows none.
  virtual void ShowStatus(const std::string& status) { (void)status; }
  // Put the terminal and the window back as they were (called on a fatal exit).
  virtual void EmergencyRestore() {}
};
