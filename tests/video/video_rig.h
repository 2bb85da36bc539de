// A virtual PC with a configured VBE card and a CVideo on it, console captured, plus the
// plain reference drawing the composition is checked against.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host_link.h"
#include "platform/machine.h"
#include "platform/vbe_card.h"
#include "video/btm.h"
#include "video/video.h"

inline bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// " ■ " as the console writes it: code page 437 0xFE becomes U+25A0 in UTF-8.
#define BLOCK " \xE2\x96\xA0 "

// Records what the card tells the host, and how much console output existed at each mode
// change, so a test can tell whether a message came after the text mode was back.
class RecordingHost : public HostLink {
 public:
  struct ModeChange {
    bool graphics;
    int width, height;
    size_t consoleBytes;
  };
  explicit RecordingHost(const std::string* console = nullptr) : console_(console) {}
  void VideoModeChanged(bool graphics, int width, int height) override {
    modeChanges.push_back({graphics, width, height, console_ ? console_->size() : 0});
  }
  void Present(const uint16_t* pixels, int width, int height, int pitch_px) override {
    ++presents;
    frame.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) frame[y * width + x] = pixels[y * pitch_px + x];
    }
    frameWidth = width;
    frameHeight = height;
  }
  void Idle() override {}
  uint32_t Milliseconds() override { return 0; }
  bool CloseRequested() const override { return false; }

  std::vector<ModeChange> modeChanges;
  int presents = 0;
  std::vector<uint16_t> frame;
  int frameWidth = 0, frameHeight = 0;

 private:
  const std::string* console_;
};

struct VideoRig {
  explicit VideoRig(VbeSettings settings = {})
      : host(&out), pc(&host), card(pc, settings), video(pc) {
    pc.Con().CaptureTo(&out);
  }
  std::string out;
  RecordingHost host;
  Machine pc;
  VbeCard card;
  CVideo video;
};

inline VbeModeSettings* FindMode(VbeSettings& s, uint16_t number) {
  for (VbeModeSettings& m : s.modes) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

// A picture filled by a simple formula, different per seed, with some pixels 0 when keyed
// content is wanted.
inline BtmPicture MakePicture(uint16_t width, uint16_t height, uint32_t seed, bool withHoles) {
  BtmPicture p(width, height);
  uint32_t v = seed * 2654435761u + 1;
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    v = v * 1103515245u + 12345u;
    uint16_t px = static_cast<uint16_t>(v >> 16);
    if (withHoles && (v >> 29) < 3) px = 0;
    if (!withHoles && px == 0) px = 1;
    p.pixels()[i] = px;
  }
  return p;
}

// The screen as a full back-to-front redraw of the given sprites would leave it, drawn one
// pixel at a time over `screen` (pitch px pixels a row, height rows, width visible columns).
inline void ReferenceDraw(std::vector<uint16_t>& screen, int pitch, int height,
                          const Sprite* sprites, int count) {
  for (int i = 0; i < count; ++i) {
    const Sprite& s = sprites[i];
    if (!(s.flags & SPRITE_VISIBLE) || !s.picture) continue;
    int w = BtmWidth(s.picture), h = BtmHeight(s.picture);
    const uint16_t* px = BtmPixels(s.picture);
    for (int py = 0; py < h; ++py) {
      int64_t sy = static_cast<int64_t>(s.y) + py;
      if (sy < 0 || sy >= height) continue;
      for (int pxi = 0; pxi < w; ++pxi) {
        int64_t sx = static_cast<int64_t>(s.x) + pxi;
        if (sx < 0 || sx >= pitch) continue;
        uint16_t v = px[py * w + pxi];
        if ((s.flags & SPRITE_KEYED) && v == 0) continue;
        screen[sy * pitch + sx] = v;
      }
    }
  }
}
