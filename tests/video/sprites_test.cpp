// The sprite table and the rectangles each sprite operation marks dirty.
#include <gtest/gtest.h>

#include <vector>

#include "video_rig.h"

namespace {

// Starts each test with an open video object, an empty dirty list and one hidden sprite already in
// the table, so that whatever Marked returns comes from the operations of the test itself.
class Sprites : public testing::Test {
 protected:
  // Init leaves the whole screen dirty, and it takes a drawn frame to bring the count to 0. Before
  // that, single rectangles could not be observed. The anchor has no visible flag.
  void SetUp() override {
    ASSERT_EQ(rig.video.Init(), 1);
    // One drawn frame leaves the list empty and tracking.
    anchor = rig.video.CreateSprite(tiny.data(), Point{0, 0}, 0, 0);
    rig.video.UpdateScreen();
    ASSERT_EQ(rig.video.Dirty().count, 0);
  }
  // The whole-screen state comes back as a rectangle of -1s, so a test that expects no marks fails
  // in that state instead of passing on an empty vector.
  std::vector<Rect> Marked() {
    const DirtyList& d = rig.video.Dirty();
    if (d.count < 0) return {Rect{-1, -1, -1, -1}};
    return std::vector<Rect>(d.rects, d.rects + d.count);
  }
  // Drawing a frame is how the list gets emptied between steps. The assertion ends just this
  // helper, not the test that called it.
  void Clean() {
    rig.video.UpdateScreen();
    ASSERT_EQ(rig.video.Dirty().count, 0);
  }
  // Layers are read in table order, not sorted, so the result shows where each insertion landed.
  std::vector<int> Layers() {
    std::vector<int> v;
    for (int i = 0; i < rig.video.SpriteCount(); ++i) v.push_back(rig.video.Sprites()[i].layer);
    return v;
  }

  VideoRig rig;
  BtmPicture tiny{1, 1};
  BtmPicture square{20, 20};
  // Holds id 1 at layer 0. Sprites created by a test therefore start at id 2, and those on a
  // higher layer start at table place 1.
  int32_t anchor = 0;
};

// A new sprite goes behind the entries of its own layer and ahead of higher ones. With a, b and c
// on layers 5, 10 and 5 the table reads anchor, a, c, b; d, also on 5, then takes place 3 and
// pushes b to 4. Layer -1 goes ahead of the anchor.
TEST_F(Sprites, InsertionFollowsTheLayerAndCreationOrder) {
  int32_t a = rig.video.CreateSprite(square.data(), Point{0, 0}, 5, 0);
  int32_t b = rig.video.CreateSprite(square.data(), Point{0, 0}, 10, 0);
  int32_t c = rig.video.CreateSprite(square.data(), Point{0, 0}, 5, 0);
  EXPECT_EQ(Layers(), (std::vector<int>{0, 5, 5, 10}));
  int32_t d = rig.video.CreateSprite(square.data(), Point{0, 0}, 5, 0);
  EXPECT_EQ(rig.video.Sprites()[3].id, d);
  EXPECT_EQ(rig.video.Sprites()[1].id, a);
  EXPECT_EQ(rig.video.Sprites()[2].id, c);
  EXPECT_EQ(rig.video.Sprites()[4].id, b);
  int32_t e = rig.video.CreateSprite(square.data(), Point{0, 0}, -1, 0);
  EXPECT_EQ(rig.video.Sprites()[0].id, e);
  EXPECT_EQ(Layers(), (std::vector<int>{-1, 0, 5, 5, 5, 10}));
}

TEST_F(Sprites, TableGrowsBy32AndIdsContinue) {
  EXPECT_EQ(rig.video.SpriteCapacity(), 32);
  int32_t last = 0;
  // With the anchor this makes 33 sprites, one more than the first 32 places hold, so the last
  // creation has to grow the table.
  for (int i = 1; i < 33; ++i) last = rig.video.CreateSprite(square.data(), Point{i, 0}, 0, 0);
  EXPECT_EQ(last, 33);
  EXPECT_EQ(rig.video.SpriteCount(), 33);
  EXPECT_EQ(rig.video.SpriteCapacity(), 64);
  // The ids run one ahead of i because the anchor took 1. Finding each x again shows that the
  // entries survived the growth.
  for (int i = 1; i < 33; ++i) EXPECT_EQ(rig.video.GetSpritePos(i + 1).x, i);
}

TEST_F(Sprites, FailedGrowthClosesAndLaterCallsDoNothing) {
  // Fills the table to exactly 32 with the anchor included. The fault is armed afterwards, so the
  // next creation is the one that needs to grow and fails.
  for (int i = 1; i < 32; ++i) rig.video.CreateSprite(square.data(), Point{0, 0}, 0, 1);
  rig.video.faults.growTable = true;
  // The id 0 reports failure. The object closes itself as part of this call: text mode 3 is back
  // and the low memory block is freed before it returns.
  EXPECT_EQ(rig.video.CreateSprite(square.data(), Point{0, 0}, 0, 1), 0);
  EXPECT_EQ(rig.out, BLOCK "Critical error: No memory.\n");
  EXPECT_FALSE(rig.video.IsInitialised());
  EXPECT_EQ(rig.card.CurrentMode(), 3);
  EXPECT_EQ(rig.pc.OpenDosBlocks(), 0);
  // Taken after the close, so the comparison below shows that UpdateScreen draws no further frame.
  int frames = rig.card.FramesShown();
  EXPECT_EQ(rig.video.CreateSprite(square.data(), Point{0, 0}, 0, 1), 0);
  rig.video.MoveSprite(2, Point{5, 5});
  rig.video.ShowSprite(2);
  rig.video.RedrawSprite(2);
  rig.video.DeleteSprite(2);
  rig.video.UpdateScreen();
  EXPECT_EQ(rig.video.GetSprite(2).picture, nullptr);
  EXPECT_EQ(rig.card.FramesShown(), frames);
  // The message is still there just once, so the calls on the closed object printed nothing.
  EXPECT_EQ(rig.out, BLOCK "Critical error: No memory.\n");
}

TEST_F(Sprites, DeletedIdsAreNotReusedAndDeletingTwiceDoesNothing) {
  int32_t a = rig.video.CreateSprite(square.data(), Point{0, 0}, 5, 1);
  int32_t b = rig.video.CreateSprite(square.data(), Point{30, 0}, 5, 1);
  Clean();
  rig.video.DeleteSprite(a);
  EXPECT_EQ(Marked(), (std::vector<Rect>{{0, 0, 19, 19}}));
  // The anchor and b remain.
  EXPECT_EQ(rig.video.SpriteCount(), 2);
  Clean();
  rig.video.DeleteSprite(a);
  EXPECT_EQ(Marked(), std::vector<Rect>{});
  EXPECT_EQ(rig.video.SpriteCount(), 2);
  int32_t c = rig.video.CreateSprite(square.data(), Point{0, 0}, 5, 0);
  EXPECT_GT(c, b);
  // An id that is no longer in the table reads as an all-zero state with a null picture, so
  // callers get no error for it.
  SpriteState gone = rig.video.GetSprite(a);
  EXPECT_EQ(gone.flags, 0u);
  EXPECT_EQ(gone.layer, 0);
  EXPECT_EQ(gone.x, 0);
  EXPECT_EQ(gone.y, 0);
  EXPECT_EQ(gone.picture, nullptr);
  EXPECT_EQ(rig.video.GetSpritePos(a).x, 0);
  EXPECT_EQ(rig.video.IsSpriteVisible(a), 0);
  EXPECT_EQ(rig.video.IsSpriteVisible(b), 1);
  EXPECT_EQ(rig.video.IsSpriteVisible(0), 0);
}

// The sprite is 20 x 20, so each position covers 400 pixels. The marked rectangles are listed for
// the move from the first point to the second, old place before new.
struct MoveCase {
  const char* name;
  Point from, to;
  std::vector<Rect> marked;
};

class MoveRule : public Sprites, public testing::WithParamInterface<MoveCase> {};

// Runs the same move through three calls: MoveSprite forth, MoveSpriteBy back, SetSpriteRelative
// forth again. One rectangle is marked when the union of old and new place is no larger than the
// two areas together, otherwise both are.
TEST_P(MoveRule, MarksTheUnionOrBoth) {
  const MoveCase& c = GetParam();
  int32_t s = rig.video.CreateSprite(square.data(), c.from, 5, SPRITE_VISIBLE);
  Clean();
  rig.video.MoveSprite(s, c.to);
  EXPECT_EQ(Marked(), c.marked);
  EXPECT_EQ(rig.video.GetSpritePos(s).x, c.to.x);
  EXPECT_EQ(rig.video.GetSpritePos(s).y, c.to.y);
  // MoveSpriteBy back, and SetSpriteRelative forth, follow the same rule.
  Clean();
  rig.video.MoveSpriteBy(s, Point{c.from.x - c.to.x, c.from.y - c.to.y});
  EXPECT_EQ(Marked(), std::vector<Rect>(c.marked.rbegin(), c.marked.rend()));  // old first
  Clean();
  // SetSpriteRelative takes x and y as offsets, while the flags, layer and picture are passed on
  // as they stand. For the move from 0 to 100 the offset is 100, and the sprite ends at 100.
  SpriteState offsets = rig.video.GetSprite(s);
  offsets.x = c.to.x - c.from.x;
  offsets.y = c.to.y - c.from.y;
  rig.video.SetSpriteRelative(s, offsets);
  EXPECT_EQ(Marked(), c.marked);
  EXPECT_EQ(rig.video.GetSpritePos(s).x, c.to.x);
}

// Near has a union of 21 x 20 = 420, and DiagonalNear one of 25 x 25 = 625, below 800.
// OffTheRightEdge starts wholly outside and ends with two columns, 638 and 639, on the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveRule,
    testing::Values(
        // 420 is not more than 400 + 400.
        MoveCase{"Near", {0, 0}, {1, 0}, {{0, 0, 20, 19}}},
        MoveCase{"Far", {0, 0}, {100, 100}, {{0, 0, 19, 19}, {100, 100, 119, 119}}},
        // Union 40 x 20 = 800: equal areas take the union.
        MoveCase{"Adjacent", {0, 0}, {20, 0}, {{0, 0, 39, 19}}},
        // Union 30 x 30 = 900 is more than 800.
        MoveCase{"Diagonal", {0, 0}, {10, 10}, {{0, 0, 19, 19}, {10, 10, 29, 29}}},
        MoveCase{"DiagonalNear", {0, 0}, {5, 5}, {{0, 0, 24, 24}}},
        MoveCase{"OffTheRightEdge", {640, 0}, {638, 0}, {{638, 0, 639, 19}}}),
    [](const testing::TestParamInfo<MoveCase>& i) { return i.param.name; });

TEST_F(Sprites, OffScreenSpriteMarksNothing) {
  // Column 640 is one past the last visible one, 639.
  rig.video.CreateSprite(square.data(), Point{640, 0}, 5, SPRITE_VISIBLE);
  EXPECT_EQ(Marked(), std::vector<Rect>{});
}

TEST_F(Sprites, HiddenSpriteMovesSilentlyAndShowsWhereItIs) {
  int32_t s = rig.video.CreateSprite(square.data(), Point{0, 0}, 5, 0);
  EXPECT_EQ(Marked(), std::vector<Rect>{});
  // The position changes although nothing is marked; the rectangle that ShowSprite marks below is
  // the one at the new place.
  rig.video.MoveSprite(s, Point{200, 100});
  rig.video.RedrawSprite(s);
  rig.video.HideSprite(s);
  EXPECT_EQ(Marked(), std::vector<Rect>{});
  rig.video.ShowSprite(s);
  EXPECT_EQ(Marked(), (std::vector<Rect>{{200, 100, 219, 119}}));
  Clean();
  // Showing a visible sprite changes nothing and so marks nothing, just as hiding the hidden one
  // did above.
  rig.video.ShowSprite(s);
  EXPECT_EQ(Marked(), std::vector<Rect>{});
  rig.video.HideSprite(s);
  EXPECT_EQ(Marked(), (std::vector<Rect>{{200, 100, 219, 119}}));
  EXPECT_EQ(rig.video.IsSpriteVisible(s), 0);
}

TEST_F(Sprites, RedrawRequestMarksTheRectangleOnce) {
  int32_t s = rig.video.CreateSprite(square.data(), Point{-5, 3}, 5, SPRITE_VISIBLE);
  Clean();
  // Writing back an unchanged state still marks the sprite, which makes this a way to ask for a
  // redraw. Old and new place are the same, so one rectangle results. The 5 columns left of the
  // screen are cut off, leaving 15 x 20.
  rig.video.SetSprite(s, rig.video.GetSprite(s));
  EXPECT_EQ(Marked(), (std::vector<Rect>{{0, 3, 14, 22}}));
  EXPECT_EQ(rig.video.Dirty().area, 15 * 20);
}

TEST_F(Sprites, NewPictureOfAnotherSizeMarksBothExtents) {
  BtmPicture wide(60, 4);
  int32_t s = rig.video.CreateSprite(square.data(), Point{100, 100}, 5, SPRITE_VISIBLE);
  Clean();
  SpriteState st = rig.video.GetSprite(s);
  st.picture = wide.data();
  rig.video.SetSprite(s, st);
  // 400 + 240 < 60 x 20: both rectangles.
  EXPECT_EQ(Marked(), (std::vector<Rect>{{100, 100, 119, 119}, {100, 100, 159, 103}}));
  Clean();
  st.picture = square.data();
  st.x = 120;
  // Size and position change together here. The old extent is 60 x 4 and the new 20 x 20, and
  // their union is again 60 x 20 = 1200 against 640, so both are marked.
  rig.video.SetSprite(s, st);
  EXPECT_EQ(Marked(), (std::vector<Rect>{{100, 100, 159, 103}, {120, 100, 139, 119}}));
}

// Changing a layer this way can leave the table unsorted, and where later sprites land then
// depends on the order in which they are created.
TEST_F(Sprites, SetSpriteKeepsTheTablePlaceOfANewLayer) {
  int32_t a = rig.video.CreateSprite(square.data(), Point{0, 0}, 5, 0);
  int32_t b = rig.video.CreateSprite(square.data(), Point{0, 0}, 10, 0);
  SpriteState st = rig.video.GetSprite(a);
  st.layer = 20;
  rig.video.SetSprite(a, st);
  EXPECT_EQ(rig.video.Sprites()[1].id, a);
  EXPECT_EQ(rig.video.Sprites()[2].id, b);
  // Later creations compare against the layers as they stand (0, 20, 10): a 15 stops at
  // the 10 at the back, a 12 then passes the 15 and stops at the 10.
  int32_t c = rig.video.CreateSprite(square.data(), Point{0, 0}, 15, 0);
  EXPECT_EQ(rig.video.Sprites()[3].id, c);
  int32_t d = rig.video.CreateSprite(square.data(), Point{0, 0}, 12, 0);
  EXPECT_EQ(rig.video.Sprites()[3].id, d);
  EXPECT_EQ(rig.video.Sprites()[4].id, c);
}

// Bit 0 of the flags is the visible one. The values 2 and 3 carry a further bit, which must not
// affect what is marked or what IsSpriteVisible returns.
struct VisibilityCase {
  const char* name;
  uint32_t before, after;
  std::vector<Rect> marked;
};

class SetSpriteVisibility : public Sprites, public testing::WithParamInterface<VisibilityCase> {};

// The sprite moves to x 300 in the same call that changes its flags, so the marks tell the two
// places apart: the old one counts if it was visible before, the new one if it is visible after.
TEST_P(SetSpriteVisibility, MarksWhereTheSpriteWasOrWillBeSeen) {
  const VisibilityCase& c = GetParam();
  int32_t s = rig.video.CreateSprite(square.data(), Point{0, 0}, 5, c.before);
  Clean();
  SpriteState st = rig.video.GetSprite(s);
  st.flags = c.after;
  st.x = 300;
  rig.video.SetSprite(s, st);
  EXPECT_EQ(Marked(), c.marked);
  EXPECT_EQ(rig.video.IsSpriteVisible(s), static_cast<int>(c.after & SPRITE_VISIBLE));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetSpriteVisibility,
    testing::Values(VisibilityCase{"Hides", 1, 0, {{0, 0, 19, 19}}},
                    VisibilityCase{"Shows", 0, 1, {{300, 0, 319, 19}}},
                    VisibilityCase{"StaysHidden", 0, 2, {}},
                    VisibilityCase{"StaysVisible", 1, 3, {{0, 0, 19, 19}, {300, 0, 319, 19}}}),
    [](const testing::TestParamInfo<VisibilityCase>& i) { return i.param.name; });

// An odd negative difference rounds down: 640 - 643 = -3 shifted right by one is -2, where a
// division would give -1. For the small picture 539 becomes 269 and 459 becomes 229. The two calls
// also differ in layer, 0 and 10.
TEST_F(Sprites, CentredPositionsShiftArithmetically) {
  BtmPicture big(643, 483);
  int32_t s = rig.video.CreateCentredSprite(big.data(), 0);
  EXPECT_EQ(rig.video.GetSpritePos(s).x, -2);
  EXPECT_EQ(rig.video.GetSpritePos(s).y, -2);
  EXPECT_EQ(rig.video.GetSprite(s).layer, 0);
  BtmPicture small(101, 21);
  int32_t t = rig.video.CreateCentredTopSprite(small.data(), 0);
  EXPECT_EQ(rig.video.GetSpritePos(t).x, 269);
  EXPECT_EQ(rig.video.GetSpritePos(t).y, 229);
  EXPECT_EQ(rig.video.GetSprite(t).layer, 10);
}

// With inclusive edges a width of 0 puts the right edge one left of the left edge, which is an
// empty rectangle, and the height of 7 does not change that.
TEST_F(Sprites, EmptyPictureMarksNothing) {
  BtmPicture empty(0, 7);
  int32_t s = rig.video.CreateSprite(empty.data(), Point{10, 10}, 5, SPRITE_VISIBLE);
  rig.video.RedrawSprite(s);
  rig.video.HideSprite(s);
  EXPECT_EQ(Marked(), std::vector<Rect>{});
}

// A height of 0x8000 has to be read as 32768; as a signed 16-bit number it would be negative. From
// y -32758 the last row is -32758 + 32767 = 9, so rows 0 to 9 show.
TEST_F(Sprites, UnsignedSizes) {
  BtmPicture tall(1, 0x8000);
  int32_t s = rig.video.CreateSprite(tall.data(), Point{0, -32768 + 10}, 5, SPRITE_VISIBLE);
  EXPECT_EQ(Marked(), (std::vector<Rect>{{0, 0, 0, 9}}));
  EXPECT_EQ(rig.video.IsSpriteVisible(s), 1);
}

// Builds its own rig, since the fixture above opens the video object before a test begins.
// Creation reports failure with id 0 and prints no message.
TEST(SpritesClosed, OperationsBeforeInitDoNothing) {
  VideoRig rig;
  BtmPicture p(4, 4);
  EXPECT_EQ(rig.video.CreateSprite(p.data(), Point{0, 0}, 0, 1), 0);
  EXPECT_EQ(rig.video.CreateCentredSprite(p.data(), 1), 0);
  rig.video.UpdateScreen();
  EXPECT_EQ(rig.card.FramesShown(), 0);
  EXPECT_EQ(rig.out, "");
}

}  // namespace
