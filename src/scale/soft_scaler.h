// Scaling and converting the 640x480 RGB565 screen for drawing in software: into 32-bit
// pixels of the window's size in the window's own channel order, so the window system only
// copies them. The loops are written to vectorise; the hot ones are also built for AVX2 and
// picked once at run time, so the program still runs on machines without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scale/scale_mode.h"

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
  bool Empty() const { return w <= 0 || h <= 0; }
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

// Which build of the hot loops to run: the best this processor has, or the plain one (for
// tests that hold the two against each other).
enum class ScalerKernels { Best, Plain };
struct ScalerKernelTable;  // the hot loops of one build, private to the scaler

// Finer than a changed rectangle, when known: for each source row a mask of the tiles of
// `width` pixels that changed (bit t covers pixels t * width up to the next tile). With no
// rows, all of the rectangle counts as changed.
struct ChangedTiles {
  const uint64_t* rows = nullptr;
  int width = 0;
  bool Known() const { return rows && width > 0; }
};

// Where the picture goes and what it is scaled from; all a scale call needs besides pixels.
struct ScaleTarget {
  uint32_t* pixels = nullptr;
  int pitchBytes = 0;
  int w = 0, h = 0;
  PixelRect picture;  // where the picture sits (clipped to the output)
  ScaleMode mode = ScaleMode::Sharp;
  PixelLayout layout;
  // The output is read next by another program (the window's surface, by the window
  // system), not by us: whole-pixel copies write it past our caches.
  bool handedOver = false;
};

class SoftScaler {
 public:
  explicit SoftScaler(ScalerKernels kernels = ScalerKernels::Best);

  // Fills the whole outW x outH output (pitch in bytes): the picture in `rect`, black around.
  void Scale(const uint16_t* src, int srcW, int srcH, int srcPitchPx, uint32_t* dst,
             int dstPitchBytes, int outW, int outH, const PixelRect& rect, ScaleMode mode,
             const PixelLayout& layout);
  void Scale(const uint16_t* src, int srcW, int srcH, int srcPitchPx, const ScaleTarget& to);

  // Redraws only the output pixels that show something of `changed` (in source pixels),
  // which the smooth filter widens by its reach, and of that only what shows the changed
  // `tiles` when they are known; the rest of the output, bars included, is left as it was.
  // Returns the output area that may have been written (empty when nothing shows the
  // change).
  PixelRect ScaleChanged(const uint16_t* src, int srcW, int srcH, int srcPitchPx,
                         const ScaleTarget& to, const PixelRect& changed,
                         const ChangedTiles& tiles = {});

  // The black around the picture only.
  static void FillBars(const ScaleTarget& to);

  // Names the build of the hot loops in use ("avx2" or "plain"), for benchmark labels.
  const char* KernelName() const;

 private:
  void PrepareTaps(int srcW, int srcH, const PixelRect& rect, ScaleMode mode);
  // One source row scaled horizontally (cached for the call): output columns [x0, x1), or
  // with known tiles only those that show a changed tile of this row or of a row next to
  // it, which are all any output row blending this one needs.
  const uint32_t* HorizontalLine(const uint16_t* src, int srcPitchPx, int row,
                                 const PixelLayout& layout, int x0, int x1,
                                 const ChangedTiles& tiles);
  // Calls f(ox0, ox1) for each run of output columns within [x0, x1) that shows a tile set
  // in `bits` (a tile's columns are looked up, not searched for, per row).
  template <typename F>
  void ForEachTileSpan(uint64_t bits, const ChangedTiles& tiles, int x0, int x1, F f);
  void ScaleArea(const uint16_t* src, int srcW, int srcH, int srcPitchPx, const ScaleTarget& to,
                 const PixelRect& rect, const PixelRect& area, const ChangedTiles& tiles = {});
  // Whole multiples 1 to 3: source rows [sy0, sy1) and columns [sx0, sx1), converted
  // straight into place.
  void ScaleWhole(const uint16_t* src, int srcPitchPx, const ScaleTarget& to, const PixelRect& rect,
                  int k, int sx0, int sy0, int sx1, int sy1, const ChangedTiles& tiles);

  const ScalerKernelTable* kernels_;
  // Taps for the current geometry, rebuilt when it changes: for each output column (row),
  // the two source columns (rows) it blends and the weight of the second, 0..256.
  struct Taps {
    std::vector<int32_t> s0, s1;
    std::vector<uint32_t> w;
    void Resize(size_t n) {
      s0.resize(n);
      s1.resize(n);
      w.resize(n);
    }
  };
  Taps columns_, rows_;
  int tapsSrcW_ = 0, tapsSrcH_ = 0;
  PixelRect tapsRect_;
  ScaleMode tapsMode_ = ScaleMode::Sharp;
  bool tapsValid_ = false;
  bool columnsBlend_ = false;  // some output column blends two source columns
  // For each tile of tileSpanWidth_ source columns, the output columns that show it.
  std::vector<int32_t> tileSpan0_, tileSpan1_;
  int tileSpanWidth_ = 0;
  std::vector<uint32_t> converted_;  // one source row in the output layout
  std::vector<uint32_t> lines_[2];   // horizontally scaled source rows
  int lineRow_[2] = {-1, -1};
};
