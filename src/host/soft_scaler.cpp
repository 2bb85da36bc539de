#include "host/soft_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/bit_runs.h"
#include "base/rgb565.h"
#include "host/vector_kernels.h"

#ifdef VKMAG_HAVE_AVX2_BUILD
#include <immintrin.h>
#endif

namespace {

constexpr int kRowSlack = 8;  // pixels a converted row may be read past its end

// Expand565 eight at a time (host/vector_kernels.h).
VKMAG_INLINE U32x8 Convert8(const uint16_t* src, int rs, int gs, int bs, uint32_t opaque) {
  U16x8 raw;
  std::memcpy(&raw, src, sizeof raw);
  U32x8 p = __builtin_convertvector(raw, U32x8);
  U32x8 r = (p >> 11) & 31u, g = (p >> 5) & 63u, b = p & 31u;
  r = (r << 3) | (r >> 2);
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  return (r << rs) | (g << gs) | (b << bs) | opaque;
}

VKMAG_INLINE uint32_t Convert1(uint16_t p, int rs, int gs, int bs, uint32_t opaque) {
  uint8_t r, g, b;
  Expand565(p, &r, &g, &b);
  return (uint32_t{r} << rs) | (uint32_t{g} << gs) | (uint32_t{b} << bs) | opaque;
}

// a * (256 - w) + b * w per byte, w in 0..256, two bytes of each pixel at a time.
VKMAG_INLINE uint32_t Blend1(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t m = 0x00FF00FFu;
  uint32_t lo = (((a & m) * (256 - w) + (b & m) * w) >> 8) & m;
  uint32_t hi = ((((a >> 8) & m) * (256 - w) + ((b >> 8) & m) * w)) & ~m;
  return lo | hi;
}

// By reference: clang refuses to pass 256-bit vectors by value from an AVX2 function to one
// built without AVX, even one that is always inlined.
VKMAG_INLINE void Blend8(const U32x8& a, const U32x8& b, const U32x8& w, U32x8* out) {
  const uint32_t m = 0x00FF00FFu;
  U32x8 lo = (((a & m) * (256 - w) + (b & m) * w) >> 8) & m;
  U32x8 hi = (((a >> 8) & m) * (256 - w) + ((b >> 8) & m) * w) & ~m;
  *out = lo | hi;
}

struct Layout3 {
  int rs, gs, bs;
  uint32_t opaque;
};

VKMAG_INLINE void ConvertRowBody(const uint16_t* __restrict src, uint32_t* __restrict dst, int n,
                                 Layout3 l) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 c = Convert8(src + i, l.rs, l.gs, l.bs, l.opaque);
    std::memcpy(dst + i, &c, sizeof c);
  }
  for (; i < n; ++i) dst[i] = Convert1(src[i], l.rs, l.gs, l.bs, l.opaque);
}

VKMAG_INLINE void ConvertRowDoubleBody(const uint16_t* __restrict src, uint32_t* __restrict dst,
                                       int n, Layout3 l) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 c = Convert8(src + i, l.rs, l.gs, l.bs, l.opaque);
    U32x8 lo = __builtin_shufflevector(c, c, 0, 0, 1, 1, 2, 2, 3, 3);
    U32x8 hi = __builtin_shufflevector(c, c, 4, 4, 5, 5, 6, 6, 7, 7);
    std::memcpy(dst + 2 * i, &lo, sizeof lo);
    std::memcpy(dst + 2 * i + 8, &hi, sizeof hi);
  }
  for (; i < n; ++i) dst[2 * i] = dst[2 * i + 1] = Convert1(src[i], l.rs, l.gs, l.bs, l.opaque);
}

VKMAG_INLINE void ConvertRowTripleBody(const uint16_t* __restrict src, uint32_t* __restrict dst,
                                       int n, Layout3 l) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 c = Convert8(src + i, l.rs, l.gs, l.bs, l.opaque);
    U32x8 a = __builtin_shufflevector(c, c, 0, 0, 0, 1, 1, 1, 2, 2);
    U32x8 b = __builtin_shufflevector(c, c, 2, 3, 3, 3, 4, 4, 4, 5);
    U32x8 d = __builtin_shufflevector(c, c, 5, 5, 6, 6, 6, 7, 7, 7);
    std::memcpy(dst + 3 * i, &a, sizeof a);
    std::memcpy(dst + 3 * i + 8, &b, sizeof b);
    std::memcpy(dst + 3 * i + 16, &d, sizeof d);
  }
  for (; i < n; ++i) {
    dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = Convert1(src[i], l.rs, l.gs, l.bs, l.opaque);
  }
}

VKMAG_INLINE void BlendRowsBody(const uint32_t* __restrict a, const uint32_t* __restrict b,
                                uint32_t* __restrict dst, int n, uint32_t w) {
  int i = 0;
  U32x8 vw = U32x8{} + w;
  for (; i + 8 <= n; i += 8) {
    U32x8 va, vb;
    std::memcpy(&va, a + i, sizeof va);
    std::memcpy(&vb, b + i, sizeof vb);
    U32x8 out;
    Blend8(va, vb, vw, &out);
    std::memcpy(dst + i, &out, sizeof out);
  }
  for (; i < n; ++i) dst[i] = Blend1(a[i], b[i], w);
}

// One output row from one converted source row: each output pixel blends the two source
// pixels of its tap. The plain build fetches the pixels one by one; the AVX2 one gathers.
VKMAG_INLINE void HorizontalTail(const uint32_t* __restrict c, const int32_t* s0, const int32_t* s1,
                                 const uint32_t* w, uint32_t* __restrict dst, int i, int n) {
  for (; i < n; ++i) dst[i] = w[i] ? Blend1(c[s0[i]], c[s1[i]], w[i]) : c[s0[i]];
}

// The same when no output pixel blends (integer and nearest scaling): one fetch each.
VKMAG_INLINE void PickBody(const uint32_t* __restrict c, const int32_t* s0,
                           uint32_t* __restrict dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = c[s0[i]];
}

void HorizontalPlain(const uint32_t* __restrict c, const int32_t* s0, const int32_t* s1,
                     const uint32_t* w, uint32_t* __restrict dst, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 va, vb, vw;
    std::memcpy(&vw, w + i, sizeof vw);
    for (int j = 0; j < 8; ++j) {
      va[j] = c[s0[i + j]];
      vb[j] = c[s1[i + j]];
    }
    U32x8 out;
    Blend8(va, vb, vw, &out);
    std::memcpy(dst + i, &out, sizeof out);
  }
  HorizontalTail(c, s0, s1, w, dst, i, n);
}

void ConvertRowPlain(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowBody(src, dst, n, l);
}
void ConvertRowDoublePlain(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowDoubleBody(src, dst, n, l);
}
void ConvertRowTriplePlain(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowTripleBody(src, dst, n, l);
}
void PickPlain(const uint32_t* c, const int32_t* s0, uint32_t* dst, int n) {
  PickBody(c, s0, dst, n);
}
void BlendRowsPlain(const uint32_t* a, const uint32_t* b, uint32_t* dst, int n, uint32_t w) {
  BlendRowsBody(a, b, dst, n, w);
}

#ifdef VKMAG_HAVE_AVX2_BUILD

// Eight output pixels read at most eight neighbouring source pixels whenever the picture is
// at least as wide as the screen: one load and two permutes then fetch them, far cheaper
// than two gathers (slow on many processors). The row `c` has kRowSlack readable pixels
// past its end for that load.
VKMAG_AVX2 void HorizontalAvx2(const uint32_t* __restrict c, const int32_t* s0, const int32_t* s1,
                               const uint32_t* w, uint32_t* __restrict dst, int n) {
  int i = 0;
  const int* base = reinterpret_cast<const int*>(c);
  for (; i + 8 <= n; i += 8) {
    __m256i i0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + i));
    __m256i i1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + i));
    __m256i a, b;
    const int first = s0[i];
    if (s1[i + 7] - first < 8) {
      const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + first));
      const __m256i origin = _mm256_set1_epi32(first);
      a = _mm256_permutevar8x32_epi32(near, _mm256_sub_epi32(i0, origin));
      b = _mm256_permutevar8x32_epi32(near, _mm256_sub_epi32(i1, origin));
    } else {
      a = _mm256_i32gather_epi32(base, i0, 4);
      b = _mm256_i32gather_epi32(base, i1, 4);
    }
    U32x8 va, vb, vw;
    std::memcpy(&va, &a, sizeof va);
    std::memcpy(&vb, &b, sizeof vb);
    std::memcpy(&vw, w + i, sizeof vw);
    U32x8 out;
    Blend8(va, vb, vw, &out);
    std::memcpy(dst + i, &out, sizeof out);
  }
  HorizontalTail(c, s0, s1, w, dst, i, n);
}
VKMAG_AVX2 void ConvertRowAvx2(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowBody(src, dst, n, l);
}
VKMAG_AVX2 void ConvertRowDoubleAvx2(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowDoubleBody(src, dst, n, l);
}
VKMAG_AVX2 void ConvertRowTripleAvx2(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowTripleBody(src, dst, n, l);
}
VKMAG_AVX2 void PickAvx2(const uint32_t* c, const int32_t* s0, uint32_t* dst, int n) {
  int i = 0;
  const int* base = reinterpret_cast<const int*>(c);
  for (; i + 8 <= n; i += 8) {
    __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_i32gather_epi32(base, idx, 4));
  }
  PickBody(c, s0 + i, dst + i, n - i);
}
VKMAG_AVX2 void BlendRowsAvx2(const uint32_t* a, const uint32_t* b, uint32_t* dst, int n,
                              uint32_t w) {
  BlendRowsBody(a, b, dst, n, w);
}
#endif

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

struct ScalerKernelTable {
  const char* name;
  void (*convertRow)(const uint16_t*, uint32_t*, int, Layout3);
  void (*convertRowDouble)(const uint16_t*, uint32_t*, int, Layout3);
  void (*convertRowTriple)(const uint16_t*, uint32_t*, int, Layout3);
  void (*blendRows)(const uint32_t*, const uint32_t*, uint32_t*, int, uint32_t);
  void (*horizontal)(const uint32_t*, const int32_t*, const int32_t*, const uint32_t*, uint32_t*,
                     int);
  void (*pick)(const uint32_t*, const int32_t*, uint32_t*, int);
};

namespace {
const ScalerKernelTable kPlain = {
    "plain",         ConvertRowPlain, ConvertRowDoublePlain, ConvertRowTriplePlain, BlendRowsPlain,
    HorizontalPlain, PickPlain};
#ifdef VKMAG_HAVE_AVX2_BUILD
const ScalerKernelTable kAvx2 = {
    "avx2",         ConvertRowAvx2, ConvertRowDoubleAvx2, ConvertRowTripleAvx2, BlendRowsAvx2,
    HorizontalAvx2, PickAvx2};
#endif

const ScalerKernelTable* BestKernels() {
#ifdef VKMAG_HAVE_AVX2_BUILD
  return CpuHasAvx2() ? &kAvx2 : &kPlain;
#else
  return &kPlain;
#endif
}
}  // namespace

SoftScaler::SoftScaler(ScalerKernels kernels)
    : kernels_(kernels == ScalerKernels::Plain ? &kPlain : BestKernels()) {}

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
        kernels_->convertRow(s + a, d + a, b - a, l);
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
