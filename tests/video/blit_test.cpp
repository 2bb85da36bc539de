// The pixel copies against their one-pixel-at-a-time reference, over row lengths that hit
// every tail of the vector loops and sources and destinations at odd addresses.
#include "video/blit.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Strides count pixels, not bytes, and include the row's own columns.
void OpaquePlain(uint16_t* dst, int dstStride, const uint16_t* src, int srcStride, int columns,
                 int rows) {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) dst[y * dstStride + x] = src[y * srcStride + x];
  }
}

TEST(Blit, KeyedCopyMatchesThePlainLoop) {
  // A fixed seed repeats the same pixels on every run, so a reported pair of columns and shift can
  // be reproduced.
  std::mt19937 rng(1234);
  for (int columns = 0; columns <= 70; ++columns) {
    for (int shift = 0; shift < 3; ++shift) {
      // Each row is followed by pixels that belong to no copy, 5 in the source and 9 in the
      // destination. The 8 spare pixels leave room for a shift of up to 2.
      const int rows = 3, srcStride = columns + 5, dstStride = columns + 9;
      std::vector<uint16_t> src(srcStride * rows + 8), a(dstStride * rows + 8), b;
      // About a third of the pixels are the key, so copied and skipped ones mix within a row.
      for (uint16_t& v : src) v = (rng() % 3 == 0) ? 0 : static_cast<uint16_t>(rng());
      for (uint16_t& v : a) v = static_cast<uint16_t>(rng());
      // 0x0001 and 0x8000 are colours like any other; only 0x0000 is the key.
      if (columns > 1) src[shift] = 1, src[shift + 1] = 0x8000;
      b = a;
      CopyKeyed(a.data() + shift, dstStride, src.data() + shift, srcStride, columns, rows);
      CopyKeyedPlain(b.data() + shift, dstStride, src.data() + shift, srcStride, columns, rows);
      // Comparing the whole buffers also catches writes before the first pixel, between rows and
      // past the end.
      ASSERT_EQ(a, b) << "columns " << columns << " shift " << shift;
    }
  }
}

TEST(Blit, BothOpaqueFormsWriteTheSamePixels) {
  std::mt19937 rng(99);
  // Even widths only: an odd count is a case in which OpaqueCopyUses32Bit turns the 32-bit form
  // down.
  for (int columns = 0; columns <= 40; columns += 2) {
    const int rows = 4, srcStride = columns + 6, dstStride = columns + 2;
    std::vector<uint16_t> src(srcStride * rows), a(dstStride * rows), b, c;
    for (uint16_t& v : src) v = static_cast<uint16_t>(rng());
    for (uint16_t& v : a) v = static_cast<uint16_t>(rng());
    b = c = a;
    CopyOpaque32(a.data(), dstStride, src.data(), srcStride, columns, rows);
    CopyOpaque16(b.data(), dstStride, src.data(), srcStride, columns, rows);
    OpaquePlain(c.data(), dstStride, src.data(), srcStride, columns, rows);
    ASSERT_EQ(a, c) << columns;
    ASSERT_EQ(b, c) << columns;
  }
}

struct TransferCase {
  const char* name;
  int columns, sourceSkip, destSkip;
  bool uses32;
};

class OpaqueTransfers : public testing::TestWithParam<TransferCase> {};

// The cases make one count odd at a time, and each odd count alone is enough for a no. In the
// width cases columns and destSkip add up to 640, as in 33 + 607.
TEST_P(OpaqueTransfers, ChoiceDependsOnTheThreeCounts) {
  const TransferCase& c = GetParam();
  EXPECT_EQ(OpaqueCopyUses32Bit(c.columns, c.sourceSkip, c.destSkip), c.uses32);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpaqueTransfers,
                         testing::Values(TransferCase{"Width32Whole", 32, 0, 608, true},
                                         TransferCase{"Width33Whole", 33, 0, 607, false},
                                         TransferCase{"OddSourceSkip", 32, 1, 608, false},
                                         TransferCase{"OddPitch", 32, 0, 609, false},
                                         TransferCase{"FullScreen", 640, 0, 0, true}),
                         [](const testing::TestParamInfo<TransferCase>& i) {
                           // The name becomes part of the test's name, where GoogleTest accepts
                           // only letters, digits and underscores.
                           return i.param.name;
                         });

}  // namespace
