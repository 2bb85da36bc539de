#include "scale/changed_areas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480, kTile = 16;

// Every changed tile's pixels lie in an area, and every area within the screen.
void ExpectCovered(const std::vector<uint64_t>& rows, const std::vector<PixelRect>& areas,
                   int width) {
  for (const PixelRect& a : areas) {
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.w, width);
    EXPECT_LE(a.y + a.h, kH);
    EXPECT_FALSE(a.Empty());
  }
  for (int y = 0; y < kH; ++y) {
    for (int t = 0; t < 64; ++t) {
      if (!(rows[static_cast<size_t>(y)] >> t & 1) || t * kTile >= width) continue;
      for (int x = t * kTile; x < std::min(width, (t + 1) * kTile); ++x) {
        bool in = false;
        for (const PixelRect& a : areas)
          in = in || (x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h);
        ASSERT_TRUE(in) << "pixel " << x << "," << y << " of a changed tile is in no area";
      }
    }
  }
}

TEST(TileAreas, TilesBecomeTheRectanglesTheyMake) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, uint64_t>> rows;  // row, its changed tiles
    int width;
    std::vector<PixelRect> want;
  };
  const std::vector<Case> cases = {
      {"nothing changed", {}, kW, {}},
      {"one tile", {{5, 1u << 3}}, kW, {{48, 5, 16, 1}}},
      {"a run of tiles on rows next to each other is one area",
       {{10, 0b1110}, {11, 0b1110}, {12, 0b1110}},
       kW,
       {{16, 10, 48, 3}}},
      {"a row between them without the change splits them",
       {{10, 0b1}, {12, 0b1}},
       kW,
       {{0, 10, 16, 1}, {0, 12, 16, 1}}},
      {"two runs on a row are two areas, each grown by the rows below",
       {{0, 0b1001}, {1, 0b1001}},
       kW,
       {{0, 0, 16, 2}, {48, 0, 16, 2}}},
      {"other columns below start an area of their own",
       {{0, 0b11}, {1, 0b1}},
       kW,
       {{0, 0, 32, 1}, {0, 1, 16, 1}}},
      {"the last tile stops at the screen's edge",
       {{479, uint64_t{1} << 39}},
       630,
       {{624, 479, 6, 1}}},
      {"tiles past the screen's edge are no area", {{3, uint64_t{1} << 50}}, kW, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> rows(kH, 0);
    for (const auto& [y, mask] : c.rows) rows[static_cast<size_t>(y)] = mask;
    std::vector<PixelRect> got = TileAreas(ChangedTiles{rows.data(), kTile}, c.width, kH, 48);
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(TileAreas, AScatteredChangeTakesRowsInBandsToStayWithinTheCount) {
  // Two patches of alternate tiles, shifting by one tile from row to row: no two rows next
  // to each other alike, but any two together cover each patch whole.
  std::vector<uint64_t> rows(kH, 0);
  for (int y = 80; y < 400; ++y) {
    const uint64_t alternate = uint64_t{0x155} << (y % 2);
    rows[static_cast<size_t>(y)] = alternate | alternate << 30;
  }
  const ChangedTiles tiles{rows.data(), kTile};
  std::vector<PixelRect> got = TileAreas(tiles, kW, kH, 48);
  EXPECT_EQ(got, (std::vector<PixelRect>{{0, 80, 160, 320}, {480, 80, 160, 320}}));
  ExpectCovered(rows, got, kW);
  // Fewer areas allowed than any band of rows makes: the box around them all.
  EXPECT_EQ(TileAreas(tiles, kW, kH, 1), (std::vector<PixelRect>{{0, 80, kW, 320}}));
  // The same change one row out of step is still covered.
  std::vector<uint64_t> shifted(kH, 0);
  for (int y = 81; y < 401; ++y) shifted[static_cast<size_t>(y)] = rows[static_cast<size_t>(y - 1)];
  ExpectCovered(shifted, TileAreas(ChangedTiles{shifted.data(), kTile}, kW, kH, 48), kW);
}

TEST(TileAreas, UnknownTilesGiveNoAreas) {
  EXPECT_TRUE(TileAreas(ChangedTiles{}, kW, kH, 48).empty());
}

}  // namespace
