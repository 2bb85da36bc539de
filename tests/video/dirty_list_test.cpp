// The dirty-rectangle list at 640x480: clipping, covering, the 16-rectangle and half-screen
// limits, and what ClipToDirty hands back in each state.
#include <gtest/gtest.h>

#include <vector>

#include "video_rig.h"

namespace {

// The budget of 153600 pixels is half of 640 x 480 = 307200. Edges are inclusive, so the last
// column is 639 and the last row 479. Reset is what takes the list out of its initial whole-screen
// state; without it the count would not start at 0 and the adds would not be tracked.
DirtyList Tracking() {
  DirtyList d;
  d.areaBudget = 153600;
  d.screen = Rect{0, 0, 639, 479};
  d.Reset();
  return d;
}

// A count of -1 stands for the whole screen, so it is turned into an empty range here instead of
// an end pointer before the start.
std::vector<Rect> Listed(const DirtyList& d) {
  return std::vector<Rect>(d.rects, d.rects + (d.count > 0 ? d.count : 0));
}

// Checks the pointer side of ClipToDirty along with its count: null when nothing was hit,
// otherwise the list's own hits array. The result is copied out, so a later call on the same list
// cannot change what a test compares.
std::vector<Rect> Clip(DirtyList& d, Rect r) {
  const Rect* out = nullptr;
  int n = d.ClipToDirty(r, &out);
  if (n == 0) {
    EXPECT_EQ(out, nullptr);
    return {};
  }
  EXPECT_EQ(out, d.hits);
  return std::vector<Rect>(out, out + n);
}

// Until its first reset the whole screen counts as dirty, so the first frame is drawn whole
// whatever was added before it.
TEST(DirtyList, BeforeItsFirstResetEverythingIsDirty) {
  DirtyList d;
  d.AddDirtyRect(Rect{5, 5, 10, 10});
  // The request comes back unclipped, although 700 and 900 lie beyond 640 x 480, because this list
  // has had no screen set.
  EXPECT_EQ(Clip(d, Rect{3, 4, 700, 900}), (std::vector<Rect>{{3, 4, 700, 900}}));
}

// A count of -1 expects the whole-screen state, in which the listed rectangles are not compared.
// The area is the sum over the entries, so overlapping pixels count twice: two 100 x 100 squares
// give 20000.
struct AddCase {
  const char* name;
  std::vector<Rect> added;
  int count;
  int area;
  std::vector<Rect> listed;
};

class AddDirtyRect : public testing::TestWithParam<AddCase> {};

TEST_P(AddDirtyRect, KeepsTheInvariants) {
  const AddCase& c = GetParam();
  DirtyList d = Tracking();
  for (const Rect& r : c.added) d.AddDirtyRect(r);
  EXPECT_EQ(d.count, c.count);
  EXPECT_EQ(d.area, c.area);
  if (c.count >= 0) {
    EXPECT_EQ(Listed(d), c.listed);
  }
}

// The budget cases sit on the edge: 640 x 240 = 153600 is still tracked, and one more pixel,
// 153601, turns the list to the whole screen. A rectangle already covered adds no area, so it fits
// even when the budget is full.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddDirtyRect,
    testing::Values(
        AddCase{"WhollyOffScreen", {{640, 390, 700, 450}}, 0, 0, {}},
        AddCase{"EmptyRect", {{10, 10, 9, 20}}, 0, 0, {}},
        AddCase{"PartlyOffScreenIsClipped", {{-10, -10, 9, 9}}, 1, 100, {{0, 0, 9, 9}}},
        AddCase{"SameTwice", {{5, 5, 14, 14}, {5, 5, 14, 14}}, 1, 100, {{5, 5, 14, 14}}},
        AddCase{"CoveredByListed", {{0, 0, 99, 99}, {10, 10, 20, 20}}, 1, 10000, {{0, 0, 99, 99}}},
        AddCase{"ContainsTwoListed",
                {{0, 0, 9, 9}, {300, 0, 309, 9}, {20, 20, 29, 29}, {0, 0, 49, 49}},
                2,
                100 + 2500,
                // The first listed one is replaced by the last, which is then removed too.
                {{300, 0, 309, 9}, {0, 0, 49, 49}}},
        AddCase{"OverlappingBothStay",
                {{0, 0, 99, 99}, {50, 50, 149, 149}},
                2,
                20000,
                {{0, 0, 99, 99}, {50, 50, 149, 149}}},
        AddCase{"BudgetExactlyReached", {{0, 0, 639, 239}}, 1, 153600, {{0, 0, 639, 239}}},
        AddCase{"BudgetPassed", {{0, 0, 639, 239}, {0, 240, 0, 240}}, -1, 153601, {}},
        AddCase{"BudgetFullThenCovered",
                {{0, 0, 639, 239}, {0, 0, 10, 10}},
                1,
                153600,
                {{0, 0, 639, 239}}}),
    [](const testing::TestParamInfo<AddCase>& i) { return i.param.name; });

TEST(DirtyList, SeventeenthSeparateRectTurnsToWholeScreen) {
  DirtyList d = Tracking();
  // Sixteen 10 x 10 squares with gaps of 10 between them, the last at columns 300 to 309, so none
  // covers or touches another.
  for (int i = 0; i < 16; ++i) d.AddDirtyRect(Rect{i * 20, 0, i * 20 + 9, 9});
  ASSERT_EQ(d.count, 16);
  // One that contains an entry replaces it; the count stays 16.
  d.AddDirtyRect(Rect{0, 0, 9, 19});
  EXPECT_EQ(d.count, 16);
  // The 100 pixels of the first square give way to 10 x 20 = 200, for 1700 in all.
  EXPECT_EQ(d.area, 15 * 100 + 200);
  // Nothing listed covers this square and it covers nothing, so it needs a seventeenth place. The
  // area is far below the budget, which leaves the entry limit as the cause.
  d.AddDirtyRect(Rect{0, 100, 9, 109});
  EXPECT_EQ(d.count, -1);
  // Nothing leaves the whole-screen state but the reset.
  d.AddDirtyRect(Rect{0, 0, 1, 1});
  EXPECT_EQ(d.count, -1);
  d.Reset();
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(d.area, 0);
}

TEST(DirtyList, ClipInWholeScreenStateIntersectsTheScreen) {
  DirtyList d = Tracking();
  // Setting the count by hand reaches the whole-screen state with the screen bounds in place,
  // unlike a list that was just constructed.
  d.count = -1;
  EXPECT_EQ(Clip(d, Rect{-20, 100, 19, 139}), (std::vector<Rect>{{0, 100, 19, 139}}));
  EXPECT_EQ(Clip(d, Rect{650, 0, 700, 10}), std::vector<Rect>{});
}

TEST(DirtyList, ClipWithEmptyListFindsNothing) {
  DirtyList d = Tracking();
  EXPECT_EQ(Clip(d, Rect{0, 0, 639, 479}), std::vector<Rect>{});
}

TEST(DirtyList, ClipReturnsOverlapsInListOrder) {
  DirtyList d = Tracking();
  d.AddDirtyRect(Rect{0, 0, 99, 99});
  d.AddDirtyRect(Rect{50, 50, 149, 149});
  d.AddDirtyRect(Rect{400, 400, 410, 410});
  EXPECT_EQ(Clip(d, Rect{0, 0, 199, 199}), (std::vector<Rect>{{0, 0, 99, 99}, {50, 50, 149, 149}}));
  // Results may overlap each other: columns and rows 95 to 99 are part of the first two hits, and
  // they are neither merged nor cut apart.
  EXPECT_EQ(Clip(d, Rect{95, 95, 405, 405}),
            (std::vector<Rect>{{95, 95, 99, 99}, {95, 95, 149, 149}, {400, 400, 405, 405}}));
}

}  // namespace
