#include "scale/soft_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/bit_runs.h"
#include "scale/scaler_kernels.h"
#include "scale/vector_kernels.h"

namespace {

Layout3 Of(const PixelLayout& l) {
  return {l.redShift, l.greenShift, l.blueShift, l.opaque};
}

void FillBlack(uint32_t* row, int n, uint32_t black) {
  if (n > 0) std::fill(row, row + n, black);
}

uint32_t* RowOf(const ScaleTarget& to, int y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(to.pixels) +
                                     static_cast<size_t>(y) * to.pitchBytes);
}

// The picture's rectangle clipped to the output, so nothing is written past it whatever
// rectangle we were handed.
PixelRect Clipped(const ScaleTarget& to) {
  PixelRect rect = to.picture;
  rect.x = std::clamp(rect.x, 0, to.w);
  rect.y = std::clamp(rect.y, 0, to.h);
  rect.w = std::clamp(rect.w, 0, to.w - rect.x);
  rect.h = std::clamp(rect.h, 0, to.h - rect.y);
  return rect;
}

// Calls f(a, b) for each run [a, b) of changed source columns within [c0, c1): the runs of
// set tiles in `bits`, or all of it when the tiles are not known.
template <typename F>
VKMAG_INLINE void ForEachRun(uint64_t bits, const ChangedTiles& tiles, int c0, int c1, F f) {
  if (!tiles.Known()) {
    if (c0 < c1) f(c0, c1);
    return;
  }
  int t0 = 0, n = 0;
  while (TakeBitRun(&bits, &t0, &n)) {
    const int a = std::max(c0, t0 * tiles.width), b = std::min(c1, (t0 + n) * tiles.width);
    if (a < b) f(a, b);
  }
}

uint64_t TileRow(const ChangedTiles& tiles, int y, int h) {
  return tiles.Known() && y >= 0 && y < h ? tiles.rows[y] : 0;
}

// The output range [*out0, *out1) whose taps read any source index in [s0, s1); the taps
// never go down, so both ends are found by a search.
void TapRange(const std::vector<int32_t>& first, const std::vector<int32_t>& second, int s0, int s1,
              int* out0, int* out1) {
  *out0 = static_cast<int>(std::lower_bound(second.begin(), second.end(), s0) - second.begin());
  *out1 = static_cast<int>(std::lower_bound(first.begin(), first.end(), s1) - first.begin());
}

}  // namespace

SoftScaler::SoftScaler(ScalerKernels kernels)
    : kernels_(kernels == ScalerKernels::Plain ? PlainScalerKernels() : BestScalerKernels()) {}

const char* SoftScaler::KernelName() const {
  return kernels_->name;
}

PixelRect PictureRect(ScaleMode mode, int outW, int outH, int srcW, int srcH) {
  PixelRect r;
  if (outW <= 0 || outH <= 0) return r;
  if (mode == ScaleMode::Integer) {
    int k = std::min(outW / srcW, outH / srcH);
    if (k >= 1) {
      r.w = k * srcW;
      r.h = k * srcH;
      r.x = (outW - r.w) / 2;
      r.y = (outH - r.h) / 2;
      return r;
    }
  }
  // The largest area of the picture's shape, computed in integers so the same output size
  // always gives the same rectangle.
  if (static_cast<int64_t>(outW) * srcH <= static_cast<int64_t>(outH) * srcW) {
    r.w = outW;
    r.h = static_cast<int>(static_cast<int64_t>(outW) * srcH / srcW);
  } else {
    r.h = outH;
    r.w = static_cast<int>(static_cast<int64_t>(outH) * srcW / srcH);
  }
  r.w = std::max(r.w, 1);
  r.h = std::max(r.h, 1);
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

void SoftScaler::PrepareTaps(int srcW, int srcH, const PixelRect& rect, ScaleMode mode) {
  if (tapsValid_ && srcW == tapsSrcW_ && srcH == tapsSrcH_ && rect == tapsRect_ &&
      mode == tapsMode_) {
    return;
  }
  // Sharp: the picture blown up by a whole factor, then resized smoothly; only the seams
  // between blown-up pixels get a blend, so edges stay crisp at any size.
  int k = std::max(1, std::min(rect.w / srcW, rect.h / srcH));
  auto build = [&](int src, int dst, Taps& taps) {
    taps.Resize(static_cast<size_t>(dst));
    for (int i = 0; i < dst; ++i) {
      int s0 = 0, s1 = 0;
      uint32_t w = 0;
      if (mode == ScaleMode::Sharp) {
        double u = (i + 0.5) * (static_cast<double>(k) * src) / dst - 0.5;
        int base = static_cast<int>(std::floor(u));
        double f = u - base;
        int i0 = std::clamp(base, 0, k * src - 1), i1 = std::clamp(base + 1, 0, k * src - 1);
        s0 = i0 / k;
        s1 = i1 / k;
        w = s0 == s1 ? 0 : static_cast<uint32_t>(std::lround(f * 256.0));
        if (w == 0) s1 = s0;
      } else {
        s0 = s1 = static_cast<int>((2 * static_cast<int64_t>(i) + 1) * src /
                                   (2 * static_cast<int64_t>(dst)));
      }
      taps.s0[static_cast<size_t>(i)] = s0;
      taps.s1[static_cast<size_t>(i)] = s1;
      taps.w[static_cast<size_t>(i)] = w;
    }
  };
  build(srcW, rect.w, columns_);
  build(srcH, rect.h, rows_);
  columnsBlend_ = std::any_of(columns_.w.begin(), columns_.w.end(), [](uint32_t w) { return w; });
  tapsSrcW_ = srcW;
  tapsSrcH_ = srcH;
  tapsRect_ = rect;
  tapsMode_ = mode;
  tapsValid_ = true;
  tileSpanWidth_ = 0;
}

template <typename F>
void SoftScaler::ForEachTileSpan(uint64_t bits, const ChangedTiles& tiles, int x0, int x1, F f) {
  if (tileSpanWidth_ != tiles.width) {
    const int n = std::min(64, (tapsSrcW_ + tiles.width - 1) / tiles.width);
    tileSpan0_.resize(static_cast<size_t>(n));
    tileSpan1_.resize(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) {
      TapRange(columns_.s0, columns_.s1, t * tiles.width,
               std::min(tapsSrcW_, (t + 1) * tiles.width), &tileSpan0_[static_cast<size_t>(t)],
               &tileSpan1_[static_cast<size_t>(t)]);
    }
    tileSpanWidth_ = tiles.width;
  }
  const int n = static_cast<int>(tileSpan0_.size());
  if (n < 64) bits &= (uint64_t{1} << n) - 1;
  int t = 0, run = 0;
  while (TakeBitRun(&bits, &t, &run)) {
    const int ox0 = std::max(x0, static_cast<int>(tileSpan0_[static_cast<size_t>(t)]));
    const int ox1 = std::min(x1, static_cast<int>(tileSpan1_[static_cast<size_t>(t + run - 1)]));
    if (ox0 < ox1) f(ox0, ox1);
  }
}

const uint32_t* SoftScaler::HorizontalLine(const uint16_t* src, int srcPitchPx, int row,
                                           const PixelLayout& layout, int x0, int x1,
                                           const ChangedTiles& tiles) {
  for (int s = 0; s < 2; ++s) {
    if (lineRow_[s] == row) return lines_[s].data();
  }
  // Keep the slot of the row most likely needed next (the higher one) alive.
  int slot = row & 1;
  converted_.resize(static_cast<size_t>(tapsSrcW_) + kRowSlack);
  std::vector<uint32_t>& line = lines_[slot];
  line.resize(columns_.s0.size());
  const uint16_t* from = src + static_cast<size_t>(row) * srcPitchPx;
  auto scale = [&](int ox0, int ox1) {
    const int first = columns_.s0[static_cast<size_t>(ox0)];
    const int last = columns_.s1[static_cast<size_t>(ox1 - 1)];
    kernels_->convertRow(from + first, converted_.data() + first, last - first + 1, Of(layout));
    if (columnsBlend_) {
      kernels_->horizontal(converted_.data(), columns_.s0.data() + ox0, columns_.s1.data() + ox0,
                           columns_.w.data() + ox0, line.data() + ox0, ox1 - ox0);
    } else {
      kernels_->pick(converted_.data(), columns_.s0.data() + ox0, line.data() + ox0, ox1 - ox0);
    }
  };
  if (!tiles.Known()) {
    scale(x0, x1);
  } else {
    const uint64_t near = TileRow(tiles, row - 1, tapsSrcH_) | TileRow(tiles, row, tapsSrcH_) |
                          TileRow(tiles, row + 1, tapsSrcH_);
    ForEachTileSpan(near, tiles, x0, x1, scale);
  }
  lineRow_[slot] = row;
  return line.data();
}

void SoftScaler::FillBars(const ScaleTarget& to) {
  PixelRect rect = Clipped(to);
  const uint32_t black = to.layout.opaque;
  for (int y = 0; y < to.h; ++y) {
    uint32_t* row = RowOf(to, y);
    if (y < rect.y || y >= rect.y + rect.h) {
      FillBlack(row, to.w, black);
    } else {
      FillBlack(row, rect.x, black);
      FillBlack(row + rect.x + rect.w, to.w - rect.x - rect.w, black);
    }
  }
}

void SoftScaler::Scale(const uint16_t* src, int srcW, int srcH, int srcPitchPx, uint32_t* dst,
                       int dstPitchBytes, int outW, int outH, const PixelRect& rect, ScaleMode mode,
                       const PixelLayout& layout) {
  Scale(src, srcW, srcH, srcPitchPx,
        ScaleTarget{dst, dstPitchBytes, outW, outH, rect, mode, layout});
}

void SoftScaler::Scale(const uint16_t* src, int srcW, int srcH, int srcPitchPx,
                       const ScaleTarget& to) {
  FillBars(to);
  PixelRect rect = Clipped(to);
  if (rect.Empty() || srcW <= 0 || srcH <= 0) return;
  ScaleArea(src, srcW, srcH, srcPitchPx, to, rect, PixelRect{0, 0, rect.w, rect.h});
}

PixelRect SoftScaler::ScaleChanged(const uint16_t* src, int srcW, int srcH, int srcPitchPx,
                                   const ScaleTarget& to, const PixelRect& changed,
                                   const ChangedTiles& tiles) {
  PixelRect rect = Clipped(to);
  int cx0 = std::max(changed.x, 0), cy0 = std::max(changed.y, 0);
  int cx1 = std::min(changed.x + changed.w, srcW), cy1 = std::min(changed.y + changed.h, srcH);
  if (rect.Empty() || srcW <= 0 || srcH <= 0 || cx0 >= cx1 || cy0 >= cy1) return {};
  int k = rect.w / srcW;
  if (k >= 1 && k <= 3 && rect.w == k * srcW && rect.h == k * srcH) {
    ScaleWhole(src, srcPitchPx, to, rect, k, cx0, cy0, cx1, cy1, tiles);
    return {rect.x + cx0 * k, rect.y + cy0 * k, (cx1 - cx0) * k, (cy1 - cy0) * k};
  }
  PrepareTaps(srcW, srcH, rect, to.mode);
  int x0, x1, y0, y1;
  TapRange(columns_.s0, columns_.s1, cx0, cx1, &x0, &x1);
  TapRange(rows_.s0, rows_.s1, cy0, cy1, &y0, &y1);
  PixelRect area{x0, y0, x1 - x0, y1 - y0};
  if (area.Empty()) return {};
  ScaleArea(src, srcW, srcH, srcPitchPx, to, rect, area, tiles);
  return {rect.x + area.x, rect.y + area.y, area.w, area.h};
}

// Whole multiples 1 to 3 (the common window sizes): convert straight into place, then
// repeat the row.
void SoftScaler::ScaleWhole(const uint16_t* src, int srcPitchPx, const ScaleTarget& to,
                            const PixelRect& rect, int k, int sx0, int sy0, int sx1, int sy1,
                            const ChangedTiles& tiles) {
  const Layout3 l = Of(to.layout);
  const int srcH = rect.h / k;
  for (int sy = sy0; sy < sy1; ++sy) {
    const uint16_t* s = src + static_cast<size_t>(sy) * srcPitchPx;
    uint32_t* d = RowOf(to, rect.y + sy * k) + rect.x;
    ForEachRun(TileRow(tiles, sy, srcH), tiles, sx0, sx1, [&](int a, int b) {
      if (k == 1) {
        (to.handedOver ? kernels_->convertRowOut : kernels_->convertRow)(s + a, d + a, b - a, l);
        return;
      }
      (k == 2 ? kernels_->convertRowDouble : kernels_->convertRowTriple)(s + a, d + k * a, b - a,
                                                                         l);
      for (int r = 1; r < k; ++r) {
        std::memcpy(RowOf(to, rect.y + sy * k + r) + rect.x + k * a, d + k * a,
                    static_cast<size_t>(b - a) * k * 4);
      }
    });
  }
  if (k == 1 && to.handedOver) kernels_->fence();
}

// Draws `area` (relative to the picture's rectangle `rect`) of the scaled picture; with
// known tiles only the output pixels that show a changed tile. An output pixel shows the
// (up to) four source pixels of its row and column taps, so a row whose two source rows
// are unchanged, and columns whose taps read only unchanged tiles, are left as they are.
void SoftScaler::ScaleArea(const uint16_t* src, int srcW, int srcH, int srcPitchPx,
                           const ScaleTarget& to, const PixelRect& rect, const PixelRect& area,
                           const ChangedTiles& tiles) {
  int k = rect.w / srcW;
  if (k >= 1 && k <= 3 && rect.w == k * srcW && rect.h == k * srcH) {
    // The area is whole source pixels here.
    ScaleWhole(src, srcPitchPx, to, rect, k, area.x / k, area.y / k, (area.x + area.w) / k,
               (area.y + area.h) / k, tiles);
    return;
  }

  PrepareTaps(srcW, srcH, rect, to.mode);
  lineRow_[0] = lineRow_[1] = -1;
  const int x0 = area.x, x1 = area.x + area.w;
  // Calls f(ox0, ox1) for each run of output columns of the area that shows a changed tile
  // of `bits`.
  auto forEachSpan = [&](uint64_t bits, auto f) {
    if (!tiles.Known()) {
      f(x0, x1);
      return;
    }
    ForEachTileSpan(bits, tiles, x0, x1, f);
  };
  int previousRow = -1;
  uint32_t* previousOut = nullptr;
  for (int y = area.y; y < area.y + area.h; ++y) {
    const int s0 = rows_.s0[static_cast<size_t>(y)], s1 = rows_.s1[static_cast<size_t>(y)];
    const uint32_t w = rows_.w[static_cast<size_t>(y)];
    uint32_t* out = RowOf(to, rect.y + y) + rect.x;
    const uint64_t bits = TileRow(tiles, s0, srcH) | (w ? TileRow(tiles, s1, srcH) : 0);
    if (tiles.Known() && bits == 0) {
      previousRow = -1;
      previousOut = nullptr;
      continue;
    }
    if (w == 0) {
      // A row repeating the one above it is the same columns of the same line.
      const uint32_t* line = s0 == previousRow && previousOut
                                 ? previousOut
                                 : HorizontalLine(src, srcPitchPx, s0, to.layout, x0, x1, tiles);
      forEachSpan(bits, [&](int a, int b) {
        std::memcpy(out + a, line + a, static_cast<size_t>(b - a) * 4);
      });
      previousRow = s0;
      previousOut = out;
    } else {
      const uint32_t* a = HorizontalLine(src, srcPitchPx, s0, to.layout, x0, x1, tiles);
      const uint32_t* b = HorizontalLine(src, srcPitchPx, s1, to.layout, x0, x1, tiles);
      forEachSpan(
          bits, [&](int sa, int sb) { kernels_->blendRows(a + sa, b + sa, out + sa, sb - sa, w); });
      previousRow = -1;
      previousOut = nullptr;
    }
  }
}
