#include "host/soft_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rgb565.h"

// Hot loops: built twice, plain and for AVX2, and resolved once when the program loads.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define VKMAG_HOT __attribute__((target_clones("avx2", "default")))
#else
#define VKMAG_HOT
#endif

namespace {

// Eight pixels at a time in the compiler's vector types, so the loops vectorise at any
// optimisation level and with either compiler; the AVX2 clone runs them 256 bits wide.
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint32_t U32x8 __attribute__((vector_size(32)));

// Expand565 eight at a time. A macro rather than a function: vector values in a signature change
// the calling convention between the plain and the AVX2 build.
#define VKMAG_CONVERT8(src, rs, gs, bs, opaque, out)                  \
  do {                                                                \
    U16x8 raw_;                                                       \
    std::memcpy(&raw_, (src), sizeof raw_);                           \
    U32x8 p_ = __builtin_convertvector(raw_, U32x8);                  \
    U32x8 r_ = (p_ >> 11) & 31u, g_ = (p_ >> 5) & 63u, b_ = p_ & 31u; \
    r_ = (r_ << 3) | (r_ >> 2);                                       \
    g_ = (g_ << 2) | (g_ >> 4);                                       \
    b_ = (b_ << 3) | (b_ >> 2);                                       \
    (out) = (r_ << (rs)) | (g_ << (gs)) | (b_ << (bs)) | (opaque);    \
  } while (0)

inline uint32_t Convert1(uint16_t p, int rs, int gs, int bs, uint32_t opaque) {
  uint8_t r, g, b;
  Expand565(p, &r, &g, &b);
  return (uint32_t{r} << rs) | (uint32_t{g} << gs) | (uint32_t{b} << bs) | opaque;
}

VKMAG_HOT void ConvertRow(const uint16_t* __restrict src, uint32_t* __restrict dst, int n, int rs,
                          int gs, int bs, uint32_t opaque) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 c;
    VKMAG_CONVERT8(src + i, rs, gs, bs, opaque, c);
    std::memcpy(dst + i, &c, sizeof c);
  }
  for (; i < n; ++i) dst[i] = Convert1(src[i], rs, gs, bs, opaque);
}

VKMAG_HOT void ConvertRowDouble(const uint16_t* __restrict src, uint32_t* __restrict dst, int n,
                                int rs, int gs, int bs, uint32_t opaque) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 c;
    VKMAG_CONVERT8(src + i, rs, gs, bs, opaque, c);
    U32x8 lo = __builtin_shufflevector(c, c, 0, 0, 1, 1, 2, 2, 3, 3);
    U32x8 hi = __builtin_shufflevector(c, c, 4, 4, 5, 5, 6, 6, 7, 7);
    std::memcpy(dst + 2 * i, &lo, sizeof lo);
    std::memcpy(dst + 2 * i + 8, &hi, sizeof hi);
  }
  for (; i < n; ++i) dst[2 * i] = dst[2 * i + 1] = Convert1(src[i], rs, gs, bs, opaque);
}

// a * (256 - w) + b * w per byte, w in 0..256, two bytes of each pixel at a time.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t m = 0x00FF00FFu;
  uint32_t lo = (((a & m) * (256 - w) + (b & m) * w) >> 8) & m;
  uint32_t hi = ((((a >> 8) & m) * (256 - w) + ((b >> 8) & m) * w)) & ~m;
  return lo | hi;
}

VKMAG_HOT void BlendRows(const uint32_t* __restrict a, const uint32_t* __restrict b,
                         uint32_t* __restrict dst, int n, uint32_t w) {
  const uint32_t m = 0x00FF00FFu;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 va, vb;
    std::memcpy(&va, a + i, sizeof va);
    std::memcpy(&vb, b + i, sizeof vb);
    U32x8 lo = (((va & m) * (256 - w) + (vb & m) * w) >> 8) & m;
    U32x8 hi = (((va >> 8) & m) * (256 - w) + ((vb >> 8) & m) * w) & ~m;
    U32x8 out = lo | hi;
    std::memcpy(dst + i, &out, sizeof out);
  }
  for (; i < n; ++i) dst[i] = Blend(a[i], b[i], w);
}

void FillBlack(uint32_t* row, int n, uint32_t black) {
  std::fill(row, row + n, black);
}

}  // namespace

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
  auto build = [&](int src, int dst, std::vector<Tap>& taps) {
    taps.resize(static_cast<size_t>(dst));
    for (int i = 0; i < dst; ++i) {
      Tap t{};
      if (mode == ScaleMode::Sharp) {
        double u = (i + 0.5) * (static_cast<double>(k) * src) / dst - 0.5;
        int base = static_cast<int>(std::floor(u));
        double f = u - base;
        int i0 = std::clamp(base, 0, k * src - 1), i1 = std::clamp(base + 1, 0, k * src - 1);
        t.s0 = i0 / k;
        t.s1 = i1 / k;
        t.w = t.s0 == t.s1 ? 0 : static_cast<uint32_t>(std::lround(f * 256.0));
        if (t.w == 0) t.s1 = t.s0;
      } else {
        t.s0 = t.s1 = static_cast<int>((2 * static_cast<int64_t>(i) + 1) * src /
                                       (2 * static_cast<int64_t>(dst)));
        t.w = 0;
      }
      taps[static_cast<size_t>(i)] = t;
    }
  };
  build(srcW, rect.w, columns_);
  build(srcH, rect.h, rows_);
  tapsSrcW_ = srcW;
  tapsSrcH_ = srcH;
  tapsRect_ = rect;
  tapsMode_ = mode;
  tapsValid_ = true;
}

const uint32_t* SoftScaler::HorizontalLine(const uint16_t* src, int srcPitchPx, int srcW, int row,
                                           const PixelLayout& layout, int slot) {
  for (int s = 0; s < 2; ++s) {
    if (lineRow_[s] == row) return lines_[s].data();
  }
  converted_.resize(static_cast<size_t>(srcW));
  ConvertRow(src + static_cast<size_t>(row) * srcPitchPx, converted_.data(), srcW, layout.redShift,
             layout.greenShift, layout.blueShift, layout.opaque);
  std::vector<uint32_t>& line = lines_[slot];
  line.resize(columns_.size());
  const uint32_t* c = converted_.data();
  for (size_t x = 0; x < columns_.size(); ++x) {
    const Tap& t = columns_[x];
    line[x] = t.w ? Blend(c[t.s0], c[t.s1], t.w) : c[t.s0];
  }
  lineRow_[slot] = row;
  return line.data();
}

void SoftScaler::Scale(const uint16_t* src, int srcW, int srcH, int srcPitchPx, uint32_t* dst,
                       int dstPitchBytes, int outW, int outH, const PixelRect& rectIn,
                       ScaleMode mode, const PixelLayout& layout) {
  auto rowAt = [&](int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) +
                                       static_cast<size_t>(y) * dstPitchBytes);
  };
  // Never write past the output, whatever rectangle we were handed.
  PixelRect rect = rectIn;
  rect.x = std::clamp(rect.x, 0, outW);
  rect.y = std::clamp(rect.y, 0, outH);
  rect.w = std::clamp(rect.w, 0, outW - rect.x);
  rect.h = std::clamp(rect.h, 0, outH - rect.y);
  const uint32_t black = layout.opaque;
  for (int y = 0; y < outH; ++y) {
    uint32_t* row = rowAt(y);
    if (y < rect.y || y >= rect.y + rect.h) {
      FillBlack(row, outW, black);
    } else {
      FillBlack(row, rect.x, black);
      FillBlack(row + rect.x + rect.w, outW - rect.x - rect.w, black);
    }
  }
  if (rect.w == 0 || rect.h == 0 || srcW <= 0 || srcH <= 0) return;

  const size_t rowBytes = static_cast<size_t>(rect.w) * 4;
  int k = rect.w / srcW;
  if (k >= 1 && k <= 2 && rect.w == k * srcW && rect.h == k * srcH) {
    // Whole multiples 1 and 2 (the common window sizes): convert straight into place.
    for (int sy = 0; sy < srcH; ++sy) {
      const uint16_t* s = src + static_cast<size_t>(sy) * srcPitchPx;
      uint32_t* d = rowAt(rect.y + sy * k) + rect.x;
      if (k == 1) {
        ConvertRow(s, d, srcW, layout.redShift, layout.greenShift, layout.blueShift, layout.opaque);
      } else {
        ConvertRowDouble(s, d, srcW, layout.redShift, layout.greenShift, layout.blueShift,
                         layout.opaque);
        std::memcpy(rowAt(rect.y + sy * k + 1) + rect.x, d, rowBytes);
      }
    }
    return;
  }

  PrepareTaps(srcW, srcH, rect, mode);
  lineRow_[0] = lineRow_[1] = -1;
  int previousRow = -1;
  uint32_t* previousOut = nullptr;
  for (int y = 0; y < rect.h; ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    uint32_t* out = rowAt(rect.y + y) + rect.x;
    if (t.w == 0) {
      if (t.s0 == previousRow && previousOut) {
        std::memcpy(out, previousOut, rowBytes);
      } else {
        // Keep the slot of the row most likely needed next (the higher one) alive.
        const uint32_t* line = HorizontalLine(src, srcPitchPx, srcW, t.s0, layout, t.s0 & 1);
        std::memcpy(out, line, rowBytes);
      }
      previousRow = t.s0;
      previousOut = out;
    } else {
      const uint32_t* a = HorizontalLine(src, srcPitchPx, srcW, t.s0, layout, t.s0 & 1);
      const uint32_t* b = HorizontalLine(src, srcPitchPx, srcW, t.s1, layout, t.s1 & 1);
      BlendRows(a, b, out, rect.w, t.w);
      previousRow = -1;
      previousOut = nullptr;
    }
  }
}
