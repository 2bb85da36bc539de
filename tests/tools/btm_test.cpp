/*
 * Checks the conversion between 16-bit .btm pictures and RGBA images, with and without a
 * transparent key. In keyed pictures the value 0 means clear, so the tests pin down which pixels
 * become 0, how opaque black avoids it, and how 0 is read back. Small pictures are written out as
 * bytes, while the round trip covers the full range of values through a real PNG file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/btm_convert.h"
#include "assets/png_io.h"
#include "base/byte_reader.h"
#include "test_magazine.h"

namespace {
// A folder of this run's own: the same tests may run at once from another build.
std::string TempPath(const std::string& name) {
  // Made on the first call and shared by later ones in the same process.
  static const std::string dir = MakeTempDir("vkmag_btm");
  return dir + "/" + name;
}

TEST(Btm, EveryRgb565ValueSurvivesPngAndBack) {
  // 256 x 256 pixels hold each 16-bit value once.
  std::vector<uint8_t> btm(4 + 2 * 65536);
  PutU16(&btm[0], 256);
  PutU16(&btm[2], 256);
  for (uint32_t v = 0; v < 65536; ++v) PutU16(&btm[4 + 2 * v], static_cast<uint16_t>(v));
  RgbaImage image;
  std::string error;
  ASSERT_TRUE(DecodeBtm(btm, false, &image, &error)) << error;
  std::string path = TempPath("all.png");
  ASSERT_TRUE(WritePng(path, image, &error)) << error;
  RgbaImage back;
  ASSERT_TRUE(ReadPng(path, &back, &error)) << error;
  // Compares the whole buffer, header included. The key is off in both directions, so value 0 has
  // to survive as ordinary black.
  EXPECT_EQ(EncodeBtm(back, false), btm);
  std::filesystem::remove(path);
}

TEST(Btm, KeyMapping) {
  struct Case {
    const char* what;
    uint8_t r, g, b, a;
    bool key;
    uint16_t expected;
  };
  // The cases sit on the edges of the rules. Alpha below 128 is clear. An opaque (7, 3, 7) loses
  // its low bits, as 7 >> 3 and 3 >> 2 are both 0, and so must move to 1, while red 8 is the first
  // to survive, as 1 << 11 = 0x0800.
  const Case cases[] = {
      {"clear pixel keyed", 255, 0, 0, 0, true, 0x0000},
      {"alpha 127 is clear", 255, 255, 255, 127, true, 0x0000},
      {"alpha 128 is opaque", 255, 255, 255, 128, true, 0xFFFF},
      {"opaque black moves off the key", 0, 0, 0, 255, true, 0x0001},
      {"near black that truncates to 0", 7, 3, 7, 255, true, 0x0001},
      {"smallest red", 8, 0, 0, 255, true, 0x0800},
      {"without key alpha is ignored", 255, 0, 0, 0, false, 0xF800},
      {"without key black stays black", 0, 0, 0, 255, false, 0x0000},
  };
  for (const Case& c : cases) {
    RgbaImage image(1, 1);
    uint8_t* p = image.At(0, 0);
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    std::vector<uint8_t> btm = EncodeBtm(image, c.key);
    // Four header bytes plus one pixel of two bytes.
    ASSERT_EQ(btm.size(), 6u) << c.what;
    EXPECT_EQ(GetU16(&btm[4]), c.expected) << c.what;
  }
}

TEST(Btm, DecodeRefusesAShortPicture) {
  std::vector<uint8_t> btm = {2, 0, 2, 0, 1, 2, 3, 4, 5, 6};  // 2x2 needs 12 bytes
  RgbaImage image;
  std::string error;
  EXPECT_FALSE(DecodeBtm(btm, false, &image, &error));
}

TEST(Btm, DecodeKeyedShowsZeroAsClear) {
  // A 2x1 picture: pixel 0 is the key, pixel 1 is 0x001F, whose full five blue bits must widen to
  // 255.
  std::vector<uint8_t> btm = {2, 0, 1, 0, 0, 0, 0x1F, 0};
  RgbaImage image;
  std::string error;
  ASSERT_TRUE(DecodeBtm(btm, true, &image, &error));
  EXPECT_EQ(image.At(0, 0)[3], 0);
  EXPECT_EQ(image.At(1, 0)[3], 255);
  EXPECT_EQ(image.At(1, 0)[2], 255);
}
}  // namespace

namespace {
TEST(Btm, KeyColourMakesExactlyThatColourTheKey) {
  RgbaImage image(3, 1);
  // Red 254 and red 255 both reduce to 31, so the first two pixels share the 16-bit value 0xF81F.
  // The key therefore has to be matched on the 8-bit channels, before the reduction.
  const uint8_t px[3][4] = {{255, 0, 255, 255}, {254, 0, 255, 255}, {0, 0, 0, 255}};
  for (int x = 0; x < 3; ++x)
    for (int k = 0; k < 4; ++k) image.At(x, 0)[k] = px[x][k];
  std::vector<uint8_t> btm = EncodeBtmKeyColour(image, 0xFF00FF);
  ASSERT_EQ(btm.size(), 10u);
  EXPECT_EQ(GetU16(&btm[4]), 0x0000);  // the key colour
  EXPECT_EQ(GetU16(&btm[6]), 0xF81F);  // a near colour stays
  EXPECT_EQ(GetU16(&btm[8]), 0x0001);  // black moves off the key
}
}  // namespace
