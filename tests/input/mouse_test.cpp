#include "input/mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/mouse_driver.h"

namespace {

struct Call {
  uint16_t ax, bx, cx, dx;
  uint16_t ss, sp;
};

// Stands in for the driver: records what each int 33h call brought and answers as told.
struct RecordingDriver {
  std::vector<Call> calls;
  // AX after a reset: nonzero means a driver is present, 0 means there is none.
  uint16_t resetAnswer = 0xFFFF;
  uint16_t buttons = 0, column = 0, row = 0;

  // The handler keeps a pointer to this recorder, so the recorder must stay where it is while the
  // interrupt can still be raised.
  void Install(Machine& pc) {
    pc.InstallInterrupt(0x33, [this](RealModeRegs& r) {
      // Recorded before the answer is written, so a Call holds what the caller passed in.
      calls.push_back({r.ax(), r.bx(), r.cx(), r.dx(), r.ss, r.sp});
      if (r.ax() == 0x0000) {
        r.set_ax(resetAnswer);
        r.set_bx(resetAnswer ? 2 : 0);
      } else if (r.ax() == 0x0003) {
        r.set_bx(buttons);
        r.set_cx(column);
        r.set_dx(row);
      }
    });
  }
};

TEST(MouseInit, SetsUpTheDriverInOrderOnOneBlock) {
  Machine pc;
  RecordingDriver driver;
  driver.Install(pc);
  CMouse mouse(pc);
  ASSERT_EQ(mouse.Init(), 1);
  ASSERT_EQ(driver.calls.size(), 5u);
  // AX, CX and DX of each call: reset, pointer to 250,250, columns 0 to 618, rows 0 to 463, ratio
  // 8 and 8. The reset must lead, because it puts back whole-screen ranges and would undo the
  // rest.
  const uint16_t expected[5][3] = {
      {0x0000, 0, 0}, {0x0004, 250, 250}, {0x0007, 0, 618}, {0x0008, 0, 463}, {0x000F, 8, 8}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(driver.calls[i].ax, expected[i][0]);
    EXPECT_EQ(driver.calls[i].cx, expected[i][1]);
    EXPECT_EQ(driver.calls[i].dx, expected[i][2]);
    // SS:SP = 0 lets the DPMI host supply the stack.
    EXPECT_EQ(driver.calls[i].ss, 0);
    EXPECT_EQ(driver.calls[i].sp, 0);
  }
  // Fields the calls do not store keep what the reset left there.
  EXPECT_EQ(driver.calls[0].bx, 0);
  EXPECT_EQ(driver.calls[1].bx, 2);
  EXPECT_EQ(driver.calls[4].bx, 2);
  // The object's own position starts at 150,150 although the driver was told 250,250; the first
  // Poll replaces it with the driver's.
  EXPECT_EQ(mouse.x, 150);
  EXPECT_EQ(mouse.y, 150);
  EXPECT_EQ(mouse.leftClick + mouse.leftDown + mouse.rightClick + mouse.rightDown, 0);
}

TEST(MouseInit, NoDriverPrintsOnceAndStops) {
  Machine pc;
  std::string out;
  pc.Con().CaptureTo(&out);
  RecordingDriver driver;
  driver.resetAnswer = 0;
  driver.Install(pc);
  CMouse mouse(pc);
  // Values planted here must come through a failed Init, which gives up after the reset call and
  // before it touches the fields.
  mouse.x = 7;
  mouse.y = 8;
  mouse.leftDown = 1;
  EXPECT_EQ(mouse.Init(), 0);
  EXPECT_EQ(out, " * Mouse not found... fatal error!\n");
  EXPECT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(mouse.x, 7);
  EXPECT_EQ(mouse.y, 8);
  EXPECT_EQ(mouse.leftDown, 1);
}

TEST(MouseInit, AbsentDriverIsNotFound) {
  Machine pc;
  std::string out;
  pc.Con().CaptureTo(&out);
  MouseDriver absent(pc, false);
  CMouse mouse(pc);
  EXPECT_EQ(mouse.Init(), 0);
  EXPECT_EQ(out, " * Mouse not found... fatal error!\n");
}

TEST(MouseInit, DriverStateAfterInitAndFirstPoll) {
  Machine pc;
  MouseDriver driver(pc);
  CMouse mouse(pc);
  ASSERT_EQ(mouse.Init(), 1);
  EXPECT_EQ(driver.MinX(), 0);
  EXPECT_EQ(driver.MaxX(), 618);
  EXPECT_EQ(driver.MinY(), 0);
  EXPECT_EQ(driver.MaxY(), 463);
  EXPECT_EQ(driver.MickeysX(), 8);
  EXPECT_EQ(driver.MickeysY(), 8);
  mouse.Poll();
  EXPECT_EQ(mouse.x, 250);
  EXPECT_EQ(mouse.y, 250);
}

TEST(MouseReinit, RepeatsTheSetUpWithoutLookingAndKeepsTheLatches) {
  Machine pc;
  std::string out;
  pc.Con().CaptureTo(&out);
  RecordingDriver driver;
  driver.Install(pc);
  CMouse mouse(pc);
  ASSERT_EQ(mouse.Init(), 1);
  driver.buttons = 1;
  mouse.Poll();
  ASSERT_EQ(mouse.leftClick, 1);
  driver.calls.clear();
  driver.resetAnswer = 0;  // not looked at
  mouse.Reinit();
  EXPECT_EQ(driver.calls.size(), 5u);
  EXPECT_EQ(out, "");
  EXPECT_EQ(mouse.x, 150);
  EXPECT_EQ(mouse.y, 150);
  EXPECT_EQ(mouse.leftClick, 0);
  // The down flag has to outlive Reinit: with it still 1, the next poll sees bit 1 set as before
  // and reports no click. Cleared, a button held all along would count as pressed again.
  EXPECT_EQ(mouse.leftDown, 1);
  // The button held through Reinit is no new press.
  mouse.Poll();
  EXPECT_EQ(mouse.leftClick, 0);
}

TEST(MouseClose, ResetsTheDriverOnly) {
  Machine pc;
  RecordingDriver driver;
  driver.Install(pc);
  CMouse mouse(pc);
  mouse.Init();
  driver.column = 33;
  mouse.Poll();
  driver.calls.clear();
  mouse.Close();
  ASSERT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(driver.calls[0].ax, 0x0000);
  // Close sends the reset but does not read the position back, so the last polled column stays.
  EXPECT_EQ(mouse.x, 33);
}

// Button bits seen at successive polls, and the click flags each poll must report.
struct PollCase {
  const char* name;
  // Entry i of the three lists belongs to poll i, so they must be equally long; the loop runs by
  // the length of this one.
  std::vector<uint16_t> bits;
  std::vector<int> leftClicks;
  std::vector<int> rightClicks;
};

class MousePoll : public ::testing::TestWithParam<PollCase> {};

TEST_P(MousePoll, ClickEdges) {
  const PollCase& c = GetParam();
  Machine pc;
  RecordingDriver driver;
  driver.Install(pc);
  CMouse mouse(pc);
  ASSERT_EQ(mouse.Init(), 1);
  for (size_t i = 0; i < c.bits.size(); ++i) {
    SCOPED_TRACE(i);
    driver.buttons = c.bits[i];
    mouse.Poll();
    EXPECT_EQ(mouse.leftClick, c.leftClicks[i]);
    EXPECT_EQ(mouse.rightClick, c.rightClicks[i]);
    // The down flags follow the bits at each poll, while a click flag is 1 only at the poll where
    // its bit goes from 0 to 1.
    EXPECT_EQ(mouse.leftDown, (c.bits[i] & 1) ? 1 : 0);
    EXPECT_EQ(mouse.rightDown, (c.bits[i] & 2) ? 1 : 0);
  }
}

// In BothIndependently the bits run 1, 3, 2, 0: left clicks at the first poll, right at the
// second, and letting go of left at the third clicks nothing. 0xFFFC has both button bits clear,
// and 0xFFFD adds only the left one.
INSTANTIATE_TEST_SUITE_P(
    Table, MousePoll,
    ::testing::Values(PollCase{"NothingPressed", {0, 0}, {0, 0}, {0, 0}},
                      PollCase{"LeftPressOnce", {0, 1, 0}, {0, 1, 0}, {0, 0, 0}},
                      PollCase{"LeftHeld", {1, 1, 1, 1}, {1, 0, 0, 0}, {0, 0, 0, 0}},
                      PollCase{"RightHeld", {2, 2, 2}, {0, 0, 0}, {1, 0, 0}},
                      PollCase{"ReleaseAndPressAgain", {1, 0, 1}, {1, 0, 1}, {0, 0, 0}},
                      PollCase{"BothAtOnce", {3, 3, 0}, {1, 0, 0}, {1, 0, 0}},
                      PollCase{"BothIndependently", {1, 3, 2, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}},
                      PollCase{"OtherBitsIgnored", {0xFFFC, 0xFFFD}, {0, 1}, {0, 0}}),
    [](const ::testing::TestParamInfo<PollCase>& p) { return std::string(p.param.name); });

// A touchpad tap or a synthetic click starts and ends between two passes: the driver's latch
// makes it exactly one click.
TEST(MousePoll, PressAndReleaseBetweenPollsIsOneClick) {
  Machine pc;
  MouseDriver driver(pc);
  CMouse mouse(pc);
  ASSERT_EQ(mouse.Init(), 1);
  mouse.Poll();
  driver.SetButtons(MouseDriver::kButtonLeft | MouseDriver::kButtonRight);
  driver.SetButtons(0);
  int left = 0, right = 0;
  // The first pass sees the latched press and the second its release; the two further passes would
  // bring out a click counted twice.
  for (int pass = 0; pass < 4; ++pass) {
    mouse.Poll();
    left += mouse.leftClick;
    right += mouse.rightClick;
  }
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(mouse.leftDown, 0);
}

TEST(MousePoll, ReadsThePositionTheHostGave) {
  Machine pc;
  MouseDriver driver(pc);
  CMouse mouse(pc);
  ASSERT_EQ(mouse.Init(), 1);
  driver.SetHardwarePosition(400, 300);
  mouse.Poll();
  EXPECT_EQ(mouse.x, 400);
  EXPECT_EQ(mouse.y, 300);
}

}  // namespace
