/*
 * Checks the scaler that turns a 640x480 screen of 16-bit 5-6-5 pixels into 32-bit window pixels.
 * Pattern supplies the source and ScaleAll draws it; ExpectPlainScaling then holds the whole
 * output, bars included, to an integer formula, while the 2.5 times sharp case is held to a
 * floating-point reference with a small tolerance. The changed-part test keeps one target through
 * several source edits: it is drawn whole once, and after the last ScaleChanged it must equal a
 * full draw by a fresh scaler.
 */
#include "scale/soft_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;

// Repeats the top bits of each field in the freed low bits, so 0 stays 0 and full scale becomes
// 255: for 5 bits, 31 gives 248 | 7 = 255. The scaler has to widen colours the same way, since the
// plain tests compare exactly.
uint32_t Xrgb(uint16_t p) {
  uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
         ((b << 3) | (b >> 2));
}

// A busy screen: every pixel differs from its neighbours.
std::vector<uint16_t> Pattern() {
  std::vector<uint16_t> s(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x)
      s[static_cast<size_t>(y) * kW + x] = static_cast<uint16_t>(x * 37 + y * 1013 + (x ^ y));
  }
  return s;
}

std::vector<uint32_t> ScaleAll(ScaleMode mode, int outW, int outH, const PixelLayout& layout = {}) {
  std::vector<uint16_t> src = Pattern();
  // The fill has a top byte of 0x12, while wanted pixels in the default layout have 0xFF, so a
  // pixel the scaler leaves unwritten cannot pass as drawn.
  std::vector<uint32_t> out(static_cast<size_t>(outW) * outH, 0x12345678u);
  SoftScaler scaler;
  scaler.Scale(src.data(), kW, kH, kW, out.data(), outW * 4, outW, outH,
               PictureRect(mode, outW, outH), mode, layout);
  return out;
}

TEST(PictureRect, Placement) {
  struct Case {
    ScaleMode mode;
    int outW, outH;
    PixelRect want;
  };
  // Sharp and nearest fill the tighter side: 1080 / 480 = 2.25 gives a width of 1440 and a left
  // edge of (1920 - 1440) / 2 = 240. Integer takes the largest whole factor, and odd margins round
  // down: (1279 - 640) / 2 = 319. At 320x240 no whole factor fits, so the picture is shrunk to fit
  // instead.
  const Case cases[] = {
      {ScaleMode::Sharp, 640, 480, {0, 0, 640, 480}},
      {ScaleMode::Sharp, 1920, 1080, {240, 0, 1440, 1080}},
      {ScaleMode::Nearest, 1000, 1000, {0, 125, 1000, 750}},
      {ScaleMode::Integer, 1920, 1080, {320, 60, 1280, 960}},
      {ScaleMode::Integer, 1279, 959, {319, 239, 640, 480}},
      {ScaleMode::Integer, 320, 240, {0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    PixelRect r = PictureRect(c.mode, c.outW, c.outH);
    EXPECT_EQ(r, c.want) << c.outW << "x" << c.outH;
  }
}

// Nearest and integer scaling against the plain formula: output pixel (x, y) of the picture
// shows source pixel (x * 640 / w, y * 480 / h) at pixel centres; black around the picture.
void ExpectPlainScaling(ScaleMode mode, int outW, int outH) {
  std::vector<uint16_t> src = Pattern();
  std::vector<uint32_t> out = ScaleAll(mode, outW, outH);
  PixelRect r = PictureRect(mode, outW, outH);
  for (int y = 0; y < outH; ++y) {
    for (int x = 0; x < outW; ++x) {
      uint32_t got = out[static_cast<size_t>(y) * outW + x];
      bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      uint32_t want = 0xFF000000u;
      if (inside) {
        // Doubling both sides keeps the half-pixel offset in integers. For a picture 1000 wide, x
        // = 3 gives 7 * 640 / 2000 = 2, where the pixel's left edge alone would give 1.
        int sx = static_cast<int>((2 * (x - r.x) + 1) * static_cast<int64_t>(kW) / (2 * r.w));
        int sy = static_cast<int>((2 * (y - r.y) + 1) * static_cast<int64_t>(kH) / (2 * r.h));
        want = Xrgb(src[static_cast<size_t>(sy) * kW + sx]);
      }
      // Stops at the first wrong pixel instead of reporting up to millions. ASSERT_EQ returns from
      // the enclosing function, which is why this helper returns void.
      ASSERT_EQ(got, want) << "at " << x << "," << y;
    }
  }
}

TEST(SoftScaler, IntegerOne) {
  ExpectPlainScaling(ScaleMode::Integer, 640, 480);
}
TEST(SoftScaler, IntegerTwo) {
  ExpectPlainScaling(ScaleMode::Integer, 1280, 960);
}
// Factor 3 gives 1920x1440, leaving bars of 40 pixels at the sides and 30 above and below.
TEST(SoftScaler, IntegerThreeWithBars) {
  ExpectPlainScaling(ScaleMode::Integer, 2000, 1500);
}
TEST(SoftScaler, NearestOdd) {
  ExpectPlainScaling(ScaleMode::Nearest, 1001, 700);
}
TEST(SoftScaler, NearestSmaller) {
  ExpectPlainScaling(ScaleMode::Nearest, 333, 250);
}
// At exactly two times the enlarged picture already has the output size, so no blending may show
// and the exact comparison applies.
TEST(SoftScaler, SharpAtWholeMultipleIsPlain) {
  ExpectPlainScaling(ScaleMode::Sharp, 1280, 960);
}

TEST(SoftScaler, SharpBlendsOnlyAtSeams) {
  // 2.5 times: blown up twice, then resized by 1.25 with a smooth filter. Reference: the
  // same sample positions worked out in floating point on the doubled picture.
  const int outW = 1600, outH = 1200;
  std::vector<uint16_t> src = Pattern();
  std::vector<uint32_t> out = ScaleAll(ScaleMode::Sharp, outW, outH);
  auto channel = [&](int sx, int sy, int shift) {
    return static_cast<double>((Xrgb(src[static_cast<size_t>(sy) * kW + sx]) >> shift) & 0xFF);
  };
  // Rounds down rather than towards zero: at x = 0 the position is 0.5 * 0.8 - 0.5 = -0.1, which
  // must become base -1 with fraction 0.9, not base 0 with a negative weight.
  auto sample = [](double u) {
    int base = static_cast<int>(std::floor(u));
    return std::pair<int, double>(base, u - base);
  };
  int worst = 0, exact = 0;
  for (int y = 0; y < outH; y += 7) {
    for (int x = 0; x < outW; x += 5) {
      auto [bx, fx] = sample((x + 0.5) * 2 * kW / outW - 0.5);
      auto [by, fy] = sample((y + 0.5) * 2 * kH / outH - 0.5);
      // Clamps on the doubled picture, then halves, because doubled columns 2n and 2n + 1 both
      // show source column n. At x = 5 the position is 3.9, so columns 3 and 4 blend source
      // columns 1 and 2; a pair such as 2 and 3 would blend a colour with itself.
      auto clampX = [](int v) { return std::min(std::max(v, 0), 2 * kW - 1) / 2; };
      auto clampY = [](int v) { return std::min(std::max(v, 0), 2 * kH - 1) / 2; };
      for (int shift = 0; shift <= 16; shift += 8) {
        double top = channel(clampX(bx), clampY(by), shift) * (1 - fx) +
                     channel(clampX(bx + 1), clampY(by), shift) * fx;
        double bottom = channel(clampX(bx), clampY(by + 1), shift) * (1 - fx) +
                        channel(clampX(bx + 1), clampY(by + 1), shift) * fx;
        double want = top * (1 - fy) + bottom * fy;
        int got = static_cast<int>((out[static_cast<size_t>(y) * outW + x] >> shift) & 0xFF);
        int diff = std::abs(got - static_cast<int>(std::lround(want)));
        worst = std::max(worst, diff);
        exact += diff == 0;
      }
    }
  }
  EXPECT_LE(worst, 2);  // 8-bit weights and truncation
  EXPECT_GT(exact, 0);
}

TEST(SoftScaler, ChannelOrderOfTheWindow) {
  PixelLayout abgr{0, 8, 16, 0xFF000000u};
  std::vector<uint32_t> out = ScaleAll(ScaleMode::Integer, 640, 480, abgr);
  std::vector<uint16_t> src = Pattern();
  // Source pixel 5 of row 0 is 5 * 37 + 5 = 190, which widens to 0xFF0014F7. With red and blue
  // exchanged it is 0xFFF71400, and in the second layout, whose low byte stays zero, 0x0014F700.
  uint32_t x = Xrgb(src[5]);
  uint32_t swapped = 0xFF000000u | ((x & 0xFF) << 16) | (x & 0xFF00) | ((x >> 16) & 0xFF);
  EXPECT_EQ(out[5], swapped);
  PixelLayout rgbx{24, 16, 8, 0};
  out = ScaleAll(ScaleMode::Integer, 640, 480, rgbx);
  EXPECT_EQ(out[5], (x & 0x00FFFFFFu) << 8);
}

// The changed-part path against drawing the whole frame, on plain buffers, at sizes from
// below one times to fullscreen shapes; and the AVX2 build of the loops against the plain.
TEST(SoftScaler, ChangedPartsAndWholeFramesAgree) {
  struct Case {
    ScaleMode mode;
    int outW, outH;
    bool handedOver = false;  // the window's own surface: written past the caches
  };
  const Case cases[] = {
      {ScaleMode::Sharp, 640, 480},          {ScaleMode::Sharp, 1280, 960},
      {ScaleMode::Sharp, 1920, 1080},        {ScaleMode::Sharp, 1921, 1201},
      {ScaleMode::Sharp, 333, 250},          {ScaleMode::Integer, 1920, 1080},
      {ScaleMode::Integer, 2000, 1500},      {ScaleMode::Nearest, 1001, 700},
      {ScaleMode::Nearest, 2560, 1440},      {ScaleMode::Sharp, 640, 480, true},
      {ScaleMode::Integer, 1279, 959, true}, {ScaleMode::Integer, 1920, 1080, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.outW) + "x" + std::to_string(c.outH) + " mode " +
                 std::to_string(static_cast<int>(c.mode)) + (c.handedOver ? " handed over" : ""));
    std::vector<uint16_t> src = Pattern();
    const size_t n = static_cast<size_t>(c.outW) * c.outH;
    std::vector<uint32_t> incremental(n), whole(n), plain(n);
    ScaleTarget to{incremental.data(),
                   c.outW * 4,
                   c.outW,
                   c.outH,
                   PictureRect(c.mode, c.outW, c.outH),
                   c.mode,
                   PixelLayout{},
                   c.handedOver};
    SoftScaler scaler, plainScaler(ScalerKernels::Plain);
    // ScaleChanged redraws only a part, so the target must hold a complete frame first; otherwise
    // the bars and untouched areas would still be zero in the final comparison.
    scaler.Scale(src.data(), kW, kH, kW, to);
    uint32_t seed = 99;
    auto next = [&seed](int bound) {
      // Unsigned overflow wraps, so the fixed seed replays the same edits on every run. The low
      // bits of such a generator repeat quickly, so the result is taken from bit 8 up.
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 8) % static_cast<uint32_t>(bound));
    };
    for (int step = 0; step < 12; ++step) {
      int x = next(kW), y = next(kH);
      // Keeps the rectangle non-empty and inside the source: at x = 639 the bound is 1, next
      // returns 0 and w is 1.
      int w = 1 + next(std::min(100, kW - x)), h = 1 + next(std::min(80, kH - y));
      for (int yy = y; yy < y + h; ++yy) {
        for (int xx = x; xx < x + w; ++xx) src[yy * kW + xx] = static_cast<uint16_t>(next(65536));
      }
      PixelRect drawn = scaler.ScaleChanged(src.data(), kW, kH, kW, to, PixelRect{x, y, w, h});
      EXPECT_FALSE(drawn.Empty());
    }
    ScaleTarget toWhole = to, toPlain = to;
    toWhole.pixels = whole.data();
    // The reference is an ordinary full draw, while toPlain keeps the case's own flag. Handed-over
    // cases thus also show that both ways of writing give the same pixels.
    toWhole.handedOver = false;
    toPlain.pixels = plain.data();
    SoftScaler fresh;
    fresh.Scale(src.data(), kW, kH, kW, toWhole);
    plainScaler.Scale(src.data(), kW, kH, kW, toPlain);
    size_t differ = 0, plainDiffer = 0;
    for (size_t i = 0; i < n; ++i) {
      differ += incremental[i] != whole[i];
      plainDiffer += plain[i] != whole[i];
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(plainDiffer, 0u);
  }
}

TEST(SoftScaler, ChangeOutsideTheSourceDrawsNothing) {
  std::vector<uint16_t> src = Pattern();
  std::vector<uint32_t> out(1280 * 960, 7u);
  ScaleTarget to{
      out.data(),       1280 * 4,     1280, 960, PictureRect(ScaleMode::Sharp, 1280, 960),
      ScaleMode::Sharp, PixelLayout{}};
  SoftScaler scaler;
  // The three rectangles touch the source without covering any of it: one starts at column 640,
  // one ends just before column 0, and one has no width. The fill value 7 must survive, so not
  // even the bars may be drawn.
  EXPECT_TRUE(scaler.ScaleChanged(src.data(), kW, kH, kW, to, PixelRect{640, 0, 10, 10}).Empty());
  EXPECT_TRUE(scaler.ScaleChanged(src.data(), kW, kH, kW, to, PixelRect{-20, 5, 20, 10}).Empty());
  EXPECT_TRUE(scaler.ScaleChanged(src.data(), kW, kH, kW, to, PixelRect{5, 5, 0, 10}).Empty());
  for (uint32_t p : out) ASSERT_EQ(p, 7u);
}

}  // namespace
