// The conversion into the planes that lossy encoders take: BT.709 in the limited range,
// chroma from the mean of each 2x2 block, and the same bytes from every kernel.
#include "record/yuv_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Planes {
  Planes(int w, int h)
      : width(w),
        cw((w + 1) / 2),
        y(static_cast<size_t>(w) * h),
        u(static_cast<size_t>(cw) * ((h + 1) / 2)),
        v(u.size()) {}
  YuvPlanes View() { return {y.data(), width, u.data(), cw, v.data(), cw}; }
  int width, cw;
  std::vector<uint8_t> y, u, v;
};

struct ColourCase {
  const char* name;
  uint32_t rgb;
  int y, u, v;
};

// The reference values of BT.709 at 8 bits, limited range.
const ColourCase kColours[] = {
    {"black", 0x000000, 16, 128, 128}, {"white", 0xffffff, 235, 128, 128},
    {"grey", 0x808080, 126, 128, 128}, {"red", 0xff0000, 63, 102, 240},
    {"green", 0x00ff00, 173, 42, 26},  {"blue", 0x0000ff, 32, 240, 118},
};

TEST(YuvPicture, FlatColoursHaveTheirReferenceValues) {
  for (const ColourCase& c : kColours) {
    // Wide enough for the vector loops and a tail, odd in both directions.
    const int w = 37, h = 5;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, c.rgb);
    Planes out(w, h);
    ConvertToYuv420(pixels.data(), w, h, w, out.View());
    for (uint8_t s : out.y) ASSERT_EQ(s, c.y) << c.name;
    for (uint8_t s : out.u) ASSERT_EQ(s, c.u) << c.name;
    for (uint8_t s : out.v) ASSERT_EQ(s, c.v) << c.name;
  }
}

TEST(YuvPicture, ChromaIsTheMeanOfItsBlockAndAnOddEdgePairsWithItself) {
  // Column pairs of black and white make mid grey in chroma's eyes; the last, odd column
  // and row are white alone.
  const int w = 33, h = 3;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = x % 2 ? 0 : 0xffffff;
  Planes out(w, h);
  ConvertToYuv420(pixels.data(), w, h, w, out.View());
  EXPECT_EQ(out.y[0], 235);
  EXPECT_EQ(out.y[1], 16);
  for (uint8_t s : out.u) EXPECT_EQ(s, 128);
  for (uint8_t s : out.v) EXPECT_EQ(s, 128);

  // A red block beside a blue one: each chroma sample sees only its own block.
  const int bw = 20, bh = 2;
  std::vector<uint32_t> blocks(static_cast<size_t>(bw) * bh);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) blocks[static_cast<size_t>(y) * bw + x] = x < 2 ? 0xff0000 : 0xff;
  Planes two(bw, bh);
  ConvertToYuv420(blocks.data(), bw, bh, bw, two.View());
  EXPECT_EQ(two.u[0], 102);
  EXPECT_EQ(two.v[0], 240);
  EXPECT_EQ(two.u[1], 240);
  EXPECT_EQ(two.v[1], 118);
}

TEST(YuvPicture, EveryKernelGivesTheSameBytesAtEverySize) {
  std::mt19937 random(7);
  for (int w : {1, 2, 15, 16, 17, 31, 32, 33, 640, 1281}) {
    for (int h : {1, 2, 3, 8}) {
      const int pitch = w + 3;  // the source's rows need not be packed
      std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * h);
      for (uint32_t& p : pixels) p = random() & 0xffffff;
      Planes best(w, h), plain(w, h);
      ConvertToYuv420(pixels.data(), w, h, pitch, best.View(), YuvKernels::Best);
      ConvertToYuv420(pixels.data(), w, h, pitch, plain.View(), YuvKernels::Plain);
      ASSERT_EQ(best.y, plain.y) << w << "x" << h;
      ASSERT_EQ(best.u, plain.u) << w << "x" << h;
      ASSERT_EQ(best.v, plain.v) << w << "x" << h;
    }
  }
}

}  // namespace
