// The main screen driven pass by pass in-process, on a configured virtual PC with no host:
// the pointer, clicks and keys go into the mouse driver and the keyboard buffer.
#include "app/main_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "app/music.h"
#include "app/viewer_state.h"
#include "main_screen_rig.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "test_magazine.h"

namespace {

// Each test gets a new magazine folder and a newly started rig. Input is set on the mouse driver
// or pushed into the keyboard buffer, then MainLoopPass runs once and the state is read back, so a
// test decides exactly how many passes go by.
class MainScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("vkmag-main");
    WriteDataFolder(StandardMagazine(), dir_);
    std::string failed;
    // A fatal failure here makes googletest skip the test body, so no test drives a rig that did
    // not start.
    ASSERT_TRUE(rig_.Start(dir_, nullptr, &failed)) << failed;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // One pass with the pointer at (x, y) and these buttons held.
  void Pass(int x, int y, int buttons = 0) {
    // Position and buttons are set before the pass, because the pass is what reads them.
    driver_->SetHardwarePosition(x, y);
    driver_->SetButtons(buttons);
    MainLoopPass(*s_);
  }
  // The second pass releases the button. Without it the next click would look like a button still
  // held and would not count as new.
  void Click(int x, int y, int button = MouseDriver::kButtonLeft) {
    Pass(x, y, button);
    Pass(x, y, 0);
  }
  bool Visible(MainSprite sprite) const {
    return s_->video.IsSpriteVisible(s_->sprites[sprite]) == 1;
  }
  // Returns the sprite's own picture pointer, so a test can tell shapes apart by address, without
  // comparing pixels.
  const uint8_t* PointerPicture() const {
    return s_->video.GetSprite(s_->sprites[kSprPointer]).picture;
  }

  // Order matters below: driver_ and s_ are initialised from rig_, so rig_ must be declared before
  // them. They are taken before SetUp runs, so Start must go on using the same state object.
  std::string dir_;
  MainScreenRig rig_;
  // Shorthands for the rig's parts.
  Machine& pc_ = rig_.pc;
  MouseDriver* driver_ = &rig_.driver;
  ViewerState* s_ = rig_.state.get();
};

// Empty space is split between x = 319 and x = 320, the left and right pointers. Points on a
// button or link give the normal pointer. At x = 22 the point is on the help button's edge, which
// does not count as the button, so the left pointer shows.
TEST_F(MainScreen, PointerShapeFollowsWhatIsUnderIt) {
  struct Case {
    int x, y;
    FixedPicture expected;
  };
  const Case cases[] = {{319, 300, kPicPointerLeft},  {320, 300, kPicPointerRight},
                        {50, 440, kPicPointerNormal}, {550, 450, kPicPointerNormal},
                        {150, 70, kPicPointerNormal}, {22, 440, kPicPointerLeft}};
  for (const Case& c : cases) {
    Pass(c.x, c.y);
    EXPECT_EQ(PointerPicture(), s_->fixedPictures[c.expected]) << c.x << "," << c.y;
    EXPECT_EQ(s_->video.GetSpritePos(s_->sprites[kSprPointer]).x, c.x);
  }
}

// The press opens Help and sets highlight 0 in the same pass. The next pass clears it although the
// button is still down.
TEST_F(MainScreen, ButtonHighlightLastsOnePass) {
  Pass(50, 440, MouseDriver::kButtonLeft);
  EXPECT_TRUE(Visible(kSprHelpHighlight));
  EXPECT_EQ(s_->highlight, 0);
  EXPECT_STREQ(s_->docView.Title(), "Help");
  Pass(50, 440, MouseDriver::kButtonLeft);  // still held: no new click
  EXPECT_FALSE(Visible(kSprHelpHighlight));
  EXPECT_EQ(s_->highlight, kNoHighlight);
}

TEST_F(MainScreen, CreditsOpensWithoutHighlight) {
  Click(550, 450);
  EXPECT_STREQ(s_->docView.Title(), "Credits");
  EXPECT_EQ(s_->highlight, kNoHighlight);
}

// Each click must flip the value once, which holds only because the release pass flips nothing.
TEST_F(MainScreen, AnimButtonFlipsTheLens) {
  EXPECT_EQ(s_->animOn, 1);
  Click(380, 440);
  EXPECT_EQ(s_->animOn, 0);
  Click(380, 440);
  EXPECT_EQ(s_->animOn, 1);
}

TEST_F(MainScreen, ExitCountdownFromTheButtonAndFromEsc) {
  Pass(470, 440, MouseDriver::kButtonLeft);
  EXPECT_EQ(s_->exitCountdown, 39);
  // The click's own pass left 39, and 38 more bring it to 1 with the highlight still on. The pass
  // that reaches 0 hides it.
  for (int i = 0; i < 38; ++i) Pass(470, 440);
  EXPECT_TRUE(Visible(kSprExitHighlight));
  EXPECT_EQ(s_->exitCountdown, 1);
  Pass(470, 440);
  EXPECT_FALSE(Visible(kSprExitHighlight));
  EXPECT_EQ(s_->exitCountdown, 0);

  // The count is back at 0 here, so Esc starts a new one, shorter than the button's.
  pc_.Keys().PushAscii(27);
  Pass(100, 300);
  EXPECT_EQ(s_->exitCountdown, 19) << "Esc counts down at once and skips this pass's step";
  // With 19 still on the count, a click on Exit sets quit in that same pass.
  Pass(470, 440, MouseDriver::kButtonLeft);
  EXPECT_EQ(s_->quit, 1);
}

TEST_F(MainScreen, FunctionKeysAndSongLinksSwitchTheMusic) {
  const std::pair<uint8_t, const char*> keys[] = {
      {59, "morle.xm"}, {60, "sparin.xm"}, {61, "dulvaset.xm"}, {62, "tinko.xm"}, {63, "silence"}};
  // Each key gets its own pass, so the song is read before the next key can change it.
  for (const auto& [scan, song] : keys) {
    pc_.Keys().PushExtended(scan);
    Pass(100, 300);
    EXPECT_STREQ(CurrentSong(), song);
    // "silence" is a song name like the others, but it must leave nothing playing.
    EXPECT_EQ(MusicPlaying(), std::strcmp(song, "silence") != 0);
  }
  // Link 1 of the main menu plays "sparin.xm" without changing the page.
  Click(150, 110);
  EXPECT_STREQ(CurrentSong(), "sparin.xm");
  EXPECT_STREQ(s_->docView.Title(), "Main menu");
  Click(150, 150);  // link 2: "silence"
  EXPECT_STREQ(CurrentSong(), "silence");
  EXPECT_FALSE(MusicPlaying());
}

TEST_F(MainScreen, KeysTurnPagesAndGoBack) {
  pc_.Keys().PushExtended(77);  // Right
  Pass(100, 300);
  EXPECT_EQ(s_->docView.CurrentPage(), 2);
  pc_.Keys().PushExtended(80);  // Down
  // Two keys are queued before two passes run: the first goes from page 2 to page 3 and the second
  // finds no further page.
  pc_.Keys().PushExtended(80);
  Pass(100, 300);
  Pass(100, 300);
  EXPECT_EQ(s_->docView.CurrentPage(), 3) << "stops at the last page";
  pc_.Keys().PushExtended(72);  // Up
  Pass(100, 300);
  EXPECT_EQ(s_->docView.CurrentPage(), 2);
  // Unknown keys must still be taken out of the buffer, or they would block the keys behind them.
  // That is why KeyWaiting is checked after the page.
  pc_.Keys().PushExtended(99);  // not in the table: dropped
  pc_.Keys().PushAscii('x');
  Pass(100, 300);
  Pass(100, 300);
  EXPECT_EQ(s_->docView.CurrentPage(), 2);
  EXPECT_FALSE(pc_.Keys().KeyWaiting());

  pc_.Keys().PushExtended(75);  // Left, back to page 1
  Pass(100, 300);
  Click(150, 70);  // the link to the article, remembered
  EXPECT_STREQ(s_->docView.Title(), "An article");
  // The article is moved to page 2 so that page 1 at the end cannot be its own page number left
  // over.
  pc_.Keys().PushExtended(77);
  Pass(100, 300);
  EXPECT_EQ(s_->docView.CurrentPage(), 2);
  pc_.Keys().PushAscii(8);
  Pass(100, 300);
  EXPECT_STREQ(s_->docView.Title(), "Main menu");
  EXPECT_TRUE(Visible(kSprBackHighlight));
  EXPECT_EQ(s_->docView.CurrentPage(), 1) << "back to the page the link was followed from";
}

TEST_F(MainScreen, ClicksOnEmptySpaceTurnPagesByHalf) {
  Click(320, 300);
  EXPECT_EQ(s_->docView.CurrentPage(), 2);
  Click(319, 300);
  EXPECT_EQ(s_->docView.CurrentPage(), 1);
  // Page 1 is the first, so a further click on the left half changes nothing.
  Click(319, 300);
  EXPECT_EQ(s_->docView.CurrentPage(), 1);
}

TEST_F(MainScreen, RightClickGoesBackAnywhere) {
  Click(70, 440);  // help, remembering the main menu
  // (50, 300) is empty space, where a left click would turn the page; the right button goes back
  // wherever the pointer is.
  Pass(50, 300, MouseDriver::kButtonRight);
  EXPECT_STREQ(s_->docView.Title(), "Main menu");
  EXPECT_EQ(s_->highlight, 3);
}

}  // namespace
