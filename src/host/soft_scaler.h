// Scaling and converting the 640x480 RGB565 screen for the software renderer, into a
// 32-bit texture of the window's size in the window's own channel order, so SDL only
// copies it. The loops are written to vectorise; the hot ones are also built for AVX2 and
// picked at run time, so the program still runs on machines without it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/scale_mode.h"

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// Where the picture goes in an output of outW x outH pixels: the largest 4:3 area, centred
// (sharp, nearest), or the largest whole multiple, centred with black bars (integer; an
// output smaller than the picture gets the 4:3 area instead).
PixelRect PictureRect(ScaleMode mode, int outW, int outH, int srcW = 640, int srcH = 480);

// A 32-bit pixel layout: where the 8-bit channels sit, and the bits set in every pixel
// (an opaque alpha channel, or 0).
struct PixelLayout {
  int redShift = 16, greenShift = 8, blueShift = 0;
  uint32_t opaque = 0xFF000000u;
};

class SoftScaler {
 public:
  // Fills the whole outW x outH output (pitch in bytes): the picture in `rect`, black around.
  void Scale(const uint16_t* src, int srcW, int srcH, int srcPitchPx, uint32_t* dst,
             int dstPitchBytes, int outW, int outH, const PixelRect& rect, ScaleMode mode,
             const PixelLayout& layout);

 private:
  struct Tap {
    int s0, s1;
    uint32_t w;  // weight of s1, 0..256
  };
  void PrepareTaps(int srcW, int srcH, const PixelRect& rect, ScaleMode mode);
  const uint32_t* HorizontalLine(const uint16_t* src, int srcPitchPx, int srcW, int row,
                                 const PixelLayout& layout, int slot);

  // Taps for the current geometry, rebuilt when it changes.
  std::vector<Tap> columns_, rows_;
  int tapsSrcW_ = 0, tapsSrcH_ = 0;
  PixelRect tapsRect_;
  ScaleMode tapsMode_ = ScaleMode::Sharp;
  bool tapsValid_ = false;
  std::vector<uint32_t> converted_;  // one source row in the output layout
  std::vector<uint32_t> lines_[2];   // horizontally scaled source rows
  int lineRow_[2] = {-1, -1};
};
