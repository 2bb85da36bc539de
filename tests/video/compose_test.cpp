// UpdateScreen: what reaches the screen buffer and the display, checked against a plain
// full back-to-front redraw of the sprites.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "video/blit.h"
#include "video_rig.h"

namespace {

class Compose : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(rig.video.Init(), 1); }
  uint16_t Pixel(int x, int y) { return rig.video.Buffer()[y * 640 + x]; }
  std::vector<uint16_t> Screen() {
    return std::vector<uint16_t>(rig.video.Buffer(), rig.video.Buffer() + 640 * 480);
  }
  std::vector<uint16_t> Reference(std::vector<uint16_t> start) {
    ReferenceDraw(start, 640, 480, rig.video.Sprites(), rig.video.SpriteCount());
    return start;
  }
  VideoRig rig;
};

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
  EXPECT_EQ(std::memcmp(rig.host.frame.data(), bg.pixels(), 614400), 0);
}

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

TEST_F(Compose, APixelRedrawMarksTheDirtyListAsARedrawAndComposesOnlyItsRows) {
  BtmPicture bg = MakePicture(640, 480, 14, false);
  int32_t s = rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  rig.video.UpdateScreen();
  rig.video.RedrawSprite(s);
  const DirtyList byRedraw = rig.video.Dirty();
  rig.video.UpdateScreen();
  rig.video.RedrawSpritePixels(s, 640 * 80 + 5, 640 * 398 + 638);
  EXPECT_EQ(rig.video.Dirty().count, byRedraw.count);
  EXPECT_EQ(rig.video.Dirty().area, byRedraw.area);
  ASSERT_EQ(rig.video.Changes().count, 1);
  EXPECT_EQ(rig.video.Changes().rects[0], (Rect{0, 80, 639, 398}));
}

// Any sequence of sprite operations over an opaque full-screen background leaves, after
// each UpdateScreen, what a full redraw of the current sprites would show.
TEST_F(Compose, RandomOperationsMatchAFullRedraw) {
  std::mt19937 rng(20240611);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  BtmPicture bg = MakePicture(640, 480, 100, false);
  std::vector<BtmPicture> pictures;
  const uint16_t sizes[][2] = {{1, 1},     {7, 3},     {20, 20}, {33, 17}, {64, 48},
                               {200, 150}, {640, 320}, {0, 5},   {31, 1},  {300, 9}};
  for (int i = 0; i < 10; ++i) pictures.push_back(MakePicture(sizes[i][0], sizes[i][1], i, i % 2));
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  std::vector<int32_t> ids;
  auto anyId = [&]() { return ids.empty() ? 12345 : ids[pick(static_cast<int>(ids.size()))]; };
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
          int layer = pick(12) - 1;
          ids.push_back(
              rig.video.CreateSprite(pictures[pick(10)].data(), point(640), layer, flags));
          break;
        }
        case 2:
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
          // the run of pixels that changed (the lens's way).
          BtmPicture& p = pictures[pick(10)];
          size_t n = static_cast<size_t>(p.width()) * p.height();
          if (n == 0) break;
          const bool part = pick(2) == 1;
          size_t first = part ? static_cast<size_t>(pick(static_cast<int>(n))) : 0;
          size_t last =
              part ? first + static_cast<size_t>(pick(static_cast<int>(n - first))) : n - 1;
          for (size_t k = first; k <= last; k += 1 + pick(7)) {
            p.pixels()[k] = static_cast<uint16_t>(rng());
          }
          for (int32_t id : ids) {
            if (rig.video.GetSprite(id).picture != p.data()) continue;
            if (part) {
              rig.video.RedrawSpritePixels(id, static_cast<uint32_t>(first),
                                           static_cast<uint32_t>(last));
            } else {
              rig.video.RedrawSprite(id);
            }
          }
          break;
        }
        default: {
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
    ASSERT_EQ(Screen(), expected) << "frame " << frame;
  }
  EXPECT_EQ(std::memcmp(rig.card.VideoMemory(), rig.video.Buffer(), 614400), 0);
}

}  // namespace
