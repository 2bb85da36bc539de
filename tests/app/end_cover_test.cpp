// The end picture's wait, on a virtual PC with no host: its clock moves 1 ms per turn of
// the wait, so the 6000 ms limit and the ways out can be told apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/intro.h"
#include "input/mouse.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/vbe_card.h"
#include "resource/resource.h"
#include "test_magazine.h"
#include "video/video.h"

namespace {

class EndCover : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("vkmag-end");
    WriteDataFolder({{"endcov.btm", SolidPicture(640, 480, 0x1234)}}, dir_);
    res_.SetFolder(dir_);
    ASSERT_EQ(res_.Open(nullptr), 1);
    ASSERT_EQ(mouse_.Init(), 1);
    ASSERT_EQ(video_.Init(), 1);
    mouse_.Reinit();
  }
  void TearDown() override {
    video_.Close();
    res_.Release("endcov.btm");
    res_.Close();
    std::filesystem::remove_all(dir_);
  }
  // Milliseconds the wait took.
  uint32_t Wait() {
    uint32_t start = pc_.Milliseconds();
    ShowEndCover(pc_, res_, video_, mouse_);
    return pc_.Milliseconds() - start;
  }

  Machine pc_;
  VbeCard card_{pc_, VbeSettings{}};
  MouseDriver driver_{pc_, true};
  CResource res_;
  CVideo video_{pc_};
  CMouse mouse_{pc_};
  std::string dir_;
};

TEST_F(EndCover, ShowsThePictureAndEndsAfterSixSeconds) {
  uint32_t waited = Wait();
  EXPECT_GE(waited, 6000u);
  EXPECT_LE(waited, 6002u);
  EXPECT_EQ(card_.FramesShown(), 1) << "one frame: the picture";
  EXPECT_EQ(video_.SpriteCount(), 0) << "taken off the sprite table";
}

TEST_F(EndCover, AKeyEndsItAtOnceAndStaysWaiting) {
  pc_.Keys().PushAscii('a');
  EXPECT_LT(Wait(), 2u);
  EXPECT_TRUE(pc_.Keys().KeyWaiting()) << "the key is not read";
}

TEST_F(EndCover, ANewLeftPressEndsItButNotAHeldOneOrTheRight) {
  driver_.SetButtons(MouseDriver::kButtonLeft);
  mouse_.Poll();  // the press that asked to leave, still held
  EXPECT_GE(Wait(), 6000u) << "a left button held from before does not end it";

  driver_.SetButtons(MouseDriver::kButtonRight);
  mouse_.Poll();
  EXPECT_GE(Wait(), 6000u) << "the right button does not end it";

  driver_.SetButtons(0);
  mouse_.Poll();
  driver_.SetButtons(MouseDriver::kButtonLeft);
  EXPECT_LT(Wait(), 2u) << "a new left press ends it";
}

}  // namespace
