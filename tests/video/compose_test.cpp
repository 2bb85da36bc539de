// UpdateScreen: what reaches the screen buffer and the display, checked against a plain
// full back-to-front redraw of the sprites.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "video/blit.h"
#include "video_rig.h"

namespace {

// Exercises the sprite compositor from end to end: pictures become sprites, sprite calls mark
// areas as dirty, and UpdateScreen turns those marks into pixels in the buffer, in video memory
// and on the host. Marks have to be checked before UpdateScreen, since composing clears them, and
// pixels after it. Expected pixels come from ReferenceDraw over the live sprite table or from
// positions worked out by hand. Sprites draw from the picture's own pixel memory, so a test's
// pictures must stay alive while it still composes.
class Compose : public testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the buffer
  // without checking Init again.
  void SetUp() override { ASSERT_EQ(rig.video.Init(), 1); }
  // The fixed 640 holds for the default card, whose pitch is 640 pixels; on a wider pitch the row
  // offset would be wrong.
  uint16_t Pixel(int x, int y) { return rig.video.Buffer()[y * 640 + x]; }
  // Returns a copy, so pixels taken before an UpdateScreen stay as they were while the buffer
  // changes.
  std::vector<uint16_t> Screen() {
    return std::vector<uint16_t>(rig.video.Buffer(), rig.video.Buffer() + 640 * 480);
  }
  // Draws over the given starting pixels rather than over black, because places that no sprite
  // covers keep what was there.
  std::vector<uint16_t> Reference(std::vector<uint16_t> start) {
    ReferenceDraw(start, 640, 480, rig.video.Sprites(), rig.video.SpriteCount());
    return start;
  }
  VideoRig rig;
};

// A dirty count of -1 stands for the whole screen. With an empty sprite table UpdateScreen shows
// no frame and leaves that mark standing, so the area is still redrawn once a sprite exists again.
TEST_F(Compose, NoSpritesMeansNoFrameAndTheDirtyStateIsKept) {
  rig.video.UpdateScreen();
  EXPECT_EQ(rig.card.FramesShown(), 0);
  EXPECT_EQ(rig.video.Dirty().count, -1);

  BtmPicture bg = MakePicture(640, 480, 1, false);
  int32_t s = rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  rig.video.UpdateScreen();
  ASSERT_EQ(rig.card.FramesShown(), 1);
  rig.video.DeleteSprite(s);
  rig.video.UpdateScreen();
  EXPECT_EQ(rig.card.FramesShown(), 1);
  EXPECT_EQ(rig.video.Dirty().count, -1);  // the whole screen, marked by the delete
  // The display still holds the last frame with the background in it; 614400 is 640 * 480 pixels
  // of two bytes.
  EXPECT_EQ(std::memcmp(rig.host.frame.data(), bg.pixels(), 614400), 0);
}

// The pointer at (630, 470) runs off the right and bottom edges and the button at (-5, 460) off
// the left one, so this first frame needs clipping as well as layer order.
TEST_F(Compose, FirstFrameDrawsEverySpriteFromTheLowestLayerUp) {
  BtmPicture bg = MakePicture(640, 480, 2, false);
  BtmPicture page = MakePicture(640, 320, 3, true);
  BtmPicture pointer = MakePicture(20, 30, 4, true);
  BtmPicture button = MakePicture(33, 17, 5, false);
  // Created out of layer order on purpose.
  rig.video.CreateSprite(pointer.data(), Point{630, 470}, 10, SPRITE_VISIBLE | SPRITE_KEYED);
  rig.video.CreateSprite(page.data(), Point{0, 80}, 5, SPRITE_VISIBLE | SPRITE_KEYED);
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  rig.video.CreateSprite(button.data(), Point{-5, 460}, 5, SPRITE_VISIBLE);
  rig.video.CreateSprite(button.data(), Point{100, 100}, 5, 0);  // hidden: never drawn
  std::vector<uint16_t> before = Screen();
  rig.video.UpdateScreen();
  EXPECT_EQ(Screen(), Reference(before));
  EXPECT_EQ(rig.video.Dirty().count, 0);
  EXPECT_EQ(std::memcmp(rig.card.VideoMemory(), rig.video.Buffer(), 614400), 0);
}

// The key is an exact match on zero: 0x0001, the nearest value to it, must still be drawn.
TEST_F(Compose, ColourKeyShowsTheBackgroundOnlyThroughZero) {
  BtmPicture bg(640, 480);
  std::fill(bg.pixels(), bg.pixels() + 640 * 480, 0x1234);
  BtmPicture keyed(4, 1);
  keyed.pixels()[0] = 0x0000;
  keyed.pixels()[1] = 0x0001;
  keyed.pixels()[2] = 0xFFFF;
  keyed.pixels()[3] = 0x0000;
  BtmPicture opaque(2, 1);  // opaque drawing writes 0x0000 like any value
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  rig.video.CreateSprite(keyed.data(), Point{10, 10}, 5, SPRITE_VISIBLE | SPRITE_KEYED);
  rig.video.CreateSprite(opaque.data(), Point{20, 10}, 5, SPRITE_VISIBLE);
  rig.video.UpdateScreen();
  EXPECT_EQ(Pixel(10, 10), 0x1234);
  EXPECT_EQ(Pixel(11, 10), 0x0001);
  EXPECT_EQ(Pixel(12, 10), 0xFFFF);
  EXPECT_EQ(Pixel(13, 10), 0x1234);
  EXPECT_EQ(Pixel(20, 10), 0x0000);
  EXPECT_EQ(Pixel(21, 10), 0x0000);
}

// The left sprite starts at x = -5, so screen column 0 shows its column 5, its last column 39
// lands on 34, and column 35 is background again. The right one starts at 638, so just its columns
// 0 and 1 are visible.
TEST_F(Compose, SpritesAcrossTheEdgesAreClippedIntoThePicture) {
  BtmPicture bg(640, 480);
  BtmPicture left = MakePicture(40, 10, 6, false);
  BtmPicture right = MakePicture(40, 10, 7, false);
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  rig.video.CreateSprite(left.data(), Point{-5, 0}, 5, SPRITE_VISIBLE);
  rig.video.CreateSprite(right.data(), Point{638, 20}, 5, SPRITE_VISIBLE);
  rig.video.UpdateScreen();
  EXPECT_EQ(Pixel(0, 0), left.pixels()[5]);
  EXPECT_EQ(Pixel(34, 9), left.pixels()[9 * 40 + 39]);
  EXPECT_EQ(Pixel(35, 0), 0);
  EXPECT_EQ(Pixel(638, 20), right.pixels()[0]);
  EXPECT_EQ(Pixel(639, 29), right.pixels()[9 * 40 + 1]);
  EXPECT_EQ(Pixel(637, 20), 0);
}

// A width of 33 leaves one pixel over when a row is copied two pixels at a time, while 32 leaves
// none; both sprites start at an odd x.
TEST_F(Compose, OddAndEvenWidthsGiveTheSamePixels) {
  BtmPicture bg(640, 480);
  BtmPicture odd = MakePicture(33, 9, 8, false);
  BtmPicture even = MakePicture(32, 9, 9, false);
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  rig.video.CreateSprite(odd.data(), Point{101, 50}, 5, SPRITE_VISIBLE);
  rig.video.CreateSprite(even.data(), Point{201, 50}, 5, SPRITE_VISIBLE);
  std::vector<uint16_t> before = Screen();
  rig.video.UpdateScreen();
  EXPECT_EQ(Screen(), Reference(before));
}

// There is no background sprite here. UpdateScreen draws sprites into the dirty area but does not
// erase it first, so a moved sprite leaves its old image behind unless something opaque lies
// beneath.
TEST_F(Compose, UncoveredDirtyAreaKeepsItsPixels) {
  BtmPicture block = MakePicture(10, 10, 10, false);
  int32_t s = rig.video.CreateSprite(block.data(), Point{0, 0}, 5, SPRITE_VISIBLE);
  rig.video.UpdateScreen();
  rig.video.MoveSprite(s, Point{300, 300});
  rig.video.UpdateScreen();
  // Nothing lies under the old place, and nothing clears it.
  EXPECT_EQ(Pixel(0, 0), block.pixels()[0]);
  EXPECT_EQ(Pixel(300, 300), block.pixels()[0]);
}

// The two added sprites cover 60 to 119 and 90 to 149 on both axes, so their dirty rectangles
// share the square from 90 to 119, which lies inside the keyed sprite.
TEST_F(Compose, OverlappingDirtyRectsOverAKeyedSpriteDrawLikeOnce) {
  BtmPicture bg = MakePicture(640, 480, 11, false);
  BtmPicture keyed = MakePicture(100, 100, 12, true);
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  int32_t k = rig.video.CreateSprite(keyed.data(), Point{50, 50}, 5, SPRITE_VISIBLE | SPRITE_KEYED);
  rig.video.UpdateScreen();
  std::vector<uint16_t> once = Screen();
  BtmPicture a(60, 60), b(60, 60);
  int32_t ia = rig.video.CreateSprite(a.data(), Point{60, 60}, -1, SPRITE_VISIBLE);
  int32_t ib = rig.video.CreateSprite(b.data(), Point{90, 90}, -1, SPRITE_VISIBLE);
  ASSERT_EQ(rig.video.Dirty().count, 2);
  rig.video.UpdateScreen();  // behind the background: only the shared redraw shows
  EXPECT_EQ(Screen(), once);
  (void)k, (void)ia, (void)ib;
}

// A call with nothing dirty still presents, so the presents count follows the UpdateScreen calls
// and not the changes.
TEST_F(Compose, PresentedFrameIsTheBuffer) {
  BtmPicture bg = MakePicture(640, 480, 13, false);
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  rig.video.UpdateScreen();
  rig.video.UpdateScreen();  // nothing dirty: the same frame again, still presented
  EXPECT_EQ(rig.host.presents, 2);
  EXPECT_EQ(rig.host.frameWidth, 640);
  EXPECT_EQ(rig.host.frameHeight, 480);
  EXPECT_EQ(std::memcmp(rig.host.frame.data(), rig.video.Buffer(), 614400), 0);
}

// The dirty list must look the same after a row redraw as after RedrawSprite, while the exact rows
// are kept apart: in Band() for a step above 1, in Changes() for a step of 1.
TEST_F(Compose, ARowRedrawMarksTheDirtyListAsARedrawAndComposesOnlyItsRows) {
  BtmPicture bg = MakePicture(640, 480, 14, false);
  int32_t s = rig.video.CreateSprite(bg.data(), Point{0, 10}, 0, SPRITE_VISIBLE);
  rig.video.UpdateScreen();
  rig.video.RedrawSprite(s);
  // This is a copy, because the list behind Dirty() is cleared and filled again by the calls
  // below.
  const DirtyList byRedraw = rig.video.Dirty();
  rig.video.UpdateScreen();
  struct Case {
    // top and bottom are inclusive rows of the sprite, which sits at y = 10. Rows 80 to 398 are
    // therefore screen rows 90 to 408, and 400 to 600 would be 410 to 610 but is cut at 479.
    int32_t top, bottom, step;
    Rect rows;  // on the screen: the sprite's own rows, clipped to the screen
    int32_t bandStep;
  };
  const Case cases[] = {{80, 398, 2, {0, 90, 639, 408}, 2},
                        {5, 20, 1, {0, 15, 639, 30}, 0},        // every row: a rectangle
                        {400, 600, 3, {0, 410, 639, 479}, 3}};  // runs off the screen
  for (const Case& c : cases) {
    rig.video.RedrawSpriteRows(s, c.top, c.bottom, c.step);
    EXPECT_EQ(rig.video.Dirty().count, byRedraw.count);
    EXPECT_EQ(rig.video.Dirty().area, byRedraw.area);
    const CVideo::RowBand& band = rig.video.Band();
    EXPECT_EQ(band.step, c.bandStep);
    if (c.bandStep) {
      EXPECT_EQ(rig.video.Changes().count, 0);
      EXPECT_EQ((Rect{band.left, band.top, band.right, band.bottom}), c.rows);
    } else {
      ASSERT_EQ(rig.video.Changes().count, 1);
      EXPECT_EQ(rig.video.Changes().rects[0], c.rows);
    }
    // Composing empties the marks, so the next case is measured from a clean list.
    rig.video.UpdateScreen();
  }
  // Above the screen: the first row on it keeps the step (rows -5, -3, -1, then 1).
  rig.video.MoveSprite(s, Point{0, -5});
  // Takes in the marks left by the move, so that the band below comes from the row redraw alone.
  rig.video.UpdateScreen();
  rig.video.RedrawSpriteRows(s, 0, 20, 2);
  EXPECT_EQ(rig.video.Band().top, 1);
  EXPECT_EQ(rig.video.Band().bottom, 15);
}

// Two records are kept side by side: Dirty() grows even when a call sets what is already there,
// while Changes() lists just what has to be composed.
TEST_F(Compose, AnUnchangedPointerMarksTheDirtyListButChangesNothing) {
  BtmPicture bg = MakePicture(640, 480, 15, false);
  BtmPicture arrow = MakePicture(16, 16, 16, true), hand = MakePicture(16, 16, 17, true);
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  int32_t p =
      rig.video.CreateSprite(arrow.data(), Point{100, 100}, 10, SPRITE_VISIBLE | SPRITE_KEYED);
  rig.video.UpdateScreen();
  SpriteState state = rig.video.GetSprite(p);
  rig.video.SetSpriteOfFixedPictures(p, state);
  rig.video.MoveSprite(p, Point{100, 100});
  EXPECT_EQ(rig.video.Dirty().count, 1);  // as the DOS reader marked it
  EXPECT_EQ(rig.video.Changes().count, 0);
  rig.video.UpdateScreen();
  state.picture = hand.data();  // a new shape is composed
  rig.video.SetSpriteOfFixedPictures(p, state);
  EXPECT_EQ(rig.video.Changes().count, 1);
  rig.video.UpdateScreen();
  rig.video.MoveSprite(p, Point{101, 100});  // and so is a move
  // The old place, columns 100 to 115, and the new one, 101 to 116, come out as one changed
  // rectangle.
  EXPECT_EQ(rig.video.Changes().count, 1);
  rig.video.UpdateScreen();
  std::vector<uint16_t> expected(640 * 480, 0);
  ReferenceDraw(expected, 640, 480, rig.video.Sprites(), rig.video.SpriteCount());
  EXPECT_EQ(Screen(), expected);
}

// Any sequence of sprite operations over an opaque full-screen background leaves, after
// each UpdateScreen, what a full redraw of the current sprites would show.
TEST_F(Compose, RandomOperationsMatchAFullRedraw) {
  // The fixed seed repeats the same operations on each run of a build, so a reported frame number
  // can be reached again. Adding or moving a pick call changes everything after it.
  std::mt19937 rng(20240611);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  BtmPicture bg = MakePicture(640, 480, 100, false);
  std::vector<BtmPicture> pictures;
  const uint16_t sizes[][2] = {{1, 1},     {7, 3},     {20, 20}, {33, 17}, {64, 48},
                               {200, 150}, {640, 320}, {0, 5},   {31, 1},  {300, 9}};
  // All the pictures are made before a sprite takes a data() pointer, so the vector no longer
  // grows while sprites refer to them. Size {0, 5} puts an empty picture in the mix.
  for (int i = 0; i < 10; ++i) pictures.push_back(MakePicture(sizes[i][0], sizes[i][1], i, i % 2));
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  std::vector<int32_t> ids;
  // The background's id is never put in ids, so it stays in place throughout. With no other sprite
  // left, 12345 is passed as an id that is not in the list.
  auto anyId = [&]() { return ids.empty() ? 12345 : ids[pick(static_cast<int>(ids.size()))]; };
  // For a spread of 640 the range is -320 to 959, so sprites land inside, across and fully beyond
  // the edges.
  auto point = [&](int spread) {
    return Point{pick(spread * 2) - spread / 2, pick(spread * 2) - spread / 2};
  };

  for (int frame = 0; frame < 400; ++frame) {
    int ops = 1 + pick(6);
    for (int op = 0; op < ops; ++op) {
      switch (pick(10)) {
        case 0:
        case 1: {
          uint32_t flags = static_cast<uint32_t>(pick(4));
          // Layers run from -1 to 10, so some sprites end up hidden behind the background.
          int layer = pick(12) - 1;
          ids.push_back(
              rig.video.CreateSprite(pictures[pick(10)].data(), point(640), layer, flags));
          break;
        }
        case 2:
          // pick needs an argument above zero, since it takes a remainder by it.
          if (!ids.empty()) {
            int i = pick(static_cast<int>(ids.size()));
            rig.video.DeleteSprite(ids[i]);
            ids.erase(ids.begin() + i);
          }
          break;
        case 3:
          rig.video.MoveSprite(anyId(), point(640));
          break;
        case 4:
          rig.video.MoveSpriteBy(anyId(), Point{pick(9) - 4, pick(9) - 4});
          break;
        case 5:
          rig.video.ShowSprite(anyId());
          break;
        case 6:
          rig.video.HideSprite(anyId());
          break;
        case 7: {
          int32_t id = anyId();
          SpriteState st = rig.video.GetSprite(id);
          // A state without a picture is left alone, which covers the id used when the list is
          // empty.
          if (st.picture) {
            st.picture = pictures[pick(10)].data();
            if (pick(4) == 0) st.flags ^= SPRITE_VISIBLE;
            if (pick(2)) st.x += pick(41) - 20;
            rig.video.SetSprite(id, st);
          }
          break;
        }
        case 8: {
          // Pixels changed in place, then a redraw request: of the whole picture, or of
          // the rows that changed, every step-th (the lens's way).
          BtmPicture& p = pictures[pick(10)];
          const int w = p.width(), h = p.height();
          // An empty picture has no pixels to change, and pick(h) with h = 0 would divide by zero.
          if (w == 0 || h == 0) break;
          const bool rows = pick(2) == 1;
          const int top = rows ? pick(h) : 0;
          // h - top is at least 1, and bottom stays within the picture: with h = 17 and top = 10,
          // pick(7) gives a bottom of 10 to 16.
          const int bottom = rows ? top + pick(h - top) : h - 1;
          const int step = rows ? 1 + pick(3) : 1;
          for (int y = top; y <= bottom; y += step) {
            for (int x = pick(3); x < w; x += 1 + pick(7)) {
              p.pixels()[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>(rng());
            }
          }
          // Several sprites may show the same picture. The reference draws the new pixels for all
          // of them, so one left without a redraw request would differ.
          for (int32_t id : ids) {
            if (rig.video.GetSprite(id).picture != p.data()) continue;
            if (rows) {
              rig.video.RedrawSpriteRows(id, top, bottom, step);
            } else {
              rig.video.RedrawSprite(id);
            }
          }
          break;
        }
        default: {
          // The state is read from one random sprite and applied to another random pick, so the
          // two ids may differ.
          SpriteState offsets = rig.video.GetSprite(anyId());
          offsets.x = pick(21) - 10;
          offsets.y = pick(21) - 10;
          rig.video.SetSpriteRelative(anyId(), offsets);
          break;
        }
      }
    }
    rig.video.UpdateScreen();
    std::vector<uint16_t> expected(640 * 480, 0);
    ReferenceDraw(expected, 640, 480, rig.video.Sprites(), rig.video.SpriteCount());
    // Stops at the first wrong frame, because later frames build on the same buffer and would
    // differ for the same reason.
    ASSERT_EQ(Screen(), expected) << "frame " << frame;
  }
  // Checks that 400 frames of partial copies have added up to the same picture in video memory.
  EXPECT_EQ(std::memcmp(rig.card.VideoMemory(), rig.video.Buffer(), 614400), 0);
}

}  // namespace
