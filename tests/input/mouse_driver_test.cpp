/*
 * Drives the emulated mouse driver through the DOS mouse interrupt, as a program would, while the
 * host side feeds in positions and buttons by direct calls. A MouseDriver built on a Machine
 * answers interrupt 33h there from then on. Both sides meet in the driver's state: positions are
 * held to the ranges the program has set, and button changes are kept so that a press shorter than
 * the gap between two reads is still seen.
 */
#include "platform/mouse_driver.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "input/mouse.h"
#include "platform/machine.h"

namespace {

// The function number goes in AX, registers not given go in as zero, and the answer comes back in
// the same block.
RealModeRegs Int33(Machine& pc, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
  RealModeRegs r{};
  r.set_ax(ax);
  r.set_cx(cx);
  r.set_dx(dx);
  pc.DpmiSimulateRealModeInterrupt(0x33, r);
  return r;
}

TEST(MouseDriver, ResetAnswersAndCentres) {
  Machine pc;
  MouseDriver driver(pc);
  RealModeRegs r = Int33(pc, 0x0000);
  EXPECT_EQ(r.ax(), 0xFFFF);
  EXPECT_EQ(r.bx(), 2);
  r = Int33(pc, 0x0003);
  EXPECT_EQ(r.cx(), 320);
  EXPECT_EQ(r.dx(), 240);
}

TEST(MouseDriver, AbsentAnswersNothing) {
  Machine pc;
  MouseDriver driver(pc, false);
  RealModeRegs r = Int33(pc, 0x0000);
  EXPECT_EQ(r.ax(), 0);
  EXPECT_EQ(r.bx(), 0);
}

TEST(MouseDriver, SetPositionThenRead) {
  Machine pc;
  MouseDriver driver(pc);
  Int33(pc, 0x0004, 250, 250);
  RealModeRegs r = Int33(pc, 0x0003);
  EXPECT_EQ(r.cx(), 250);
  EXPECT_EQ(r.dx(), 250);
}

// Positions the host hands over, and where the reader's ranges (0..618, 0..463) put them.
struct ClampCase {
  int x, y, wantX, wantY;
};

TEST(MouseDriver, HostPositionsAreClampedToTheRanges) {
  Machine pc;
  MouseDriver driver(pc);
  CMouse mouse(pc);
  // Init sets the ranges the table relies on; after a bare reset they would run to 639 and 479.
  ASSERT_EQ(mouse.Init(), 1);
  const ClampCase cases[] = {{0, 0, 0, 0},         {618, 463, 618, 463}, {619, 464, 618, 463},
                             {639, 479, 618, 463}, {-5, -1, 0, 0},       {300, 500, 300, 463}};
  for (const ClampCase& c : cases) {
    driver.SetHardwarePosition(c.x, c.y);
    mouse.Poll();
    EXPECT_EQ(mouse.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(mouse.y, c.wantY) << c.x << "," << c.y;
  }
}

TEST(MouseDriver, RangesInEitherOrderAndTheyClampAtOnce) {
  Machine pc;
  MouseDriver driver(pc);
  driver.SetHardwarePosition(600, 400);
  Int33(pc, 0x0007, 500, 100);  // reversed: still 100..500
  Int33(pc, 0x0008, 10, 300);
  EXPECT_EQ(driver.MinX(), 100);
  EXPECT_EQ(driver.MaxX(), 500);
  // The host position 600,400 came before the ranges, so reading 500,300 shows that setting a
  // range moves the pointer without waiting for another host move.
  RealModeRegs r = Int33(pc, 0x0003);
  EXPECT_EQ(r.cx(), 500);
  EXPECT_EQ(r.dx(), 300);
  Int33(pc, 0x0004, 20, 5);
  r = Int33(pc, 0x0003);
  EXPECT_EQ(r.cx(), 100);
  EXPECT_EQ(r.dx(), 10);
}

TEST(MouseDriver, ResetRestoresWholeScreenRanges) {
  Machine pc;
  MouseDriver driver(pc);
  Int33(pc, 0x0007, 0, 618);
  Int33(pc, 0x000F, 8, 8);
  Int33(pc, 0x0000);
  EXPECT_EQ(driver.MaxX(), 639);
  EXPECT_EQ(driver.MaxY(), 479);
  // Function 0Fh had set both ratios to 8, so the return to 16 on the y side is what shows that
  // the reset restored them.
  EXPECT_EQ(driver.MickeysX(), 8);
  EXPECT_EQ(driver.MickeysY(), 16);
}

TEST(MouseDriver, ButtonsReported) {
  Machine pc;
  MouseDriver driver(pc);
  driver.SetButtons(MouseDriver::kButtonRight);
  EXPECT_EQ(Int33(pc, 0x0003).bx(), 2);
  driver.SetButtons(0xFF);  // only two buttons exist
  EXPECT_EQ(Int33(pc, 0x0003).bx(), 3);
}

// Each row is a run of host changes and status reads: "sN" the host sets the buttons to N,
// "rN" a read must report N, "x" the driver is reset.
struct LatchCase {
  const char* name;
  const char* steps;
};

class MouseDriverLatch : public ::testing::TestWithParam<LatchCase> {};

TEST_P(MouseDriverLatch, EveryPressIsReportedDownThenUp) {
  Machine pc;
  MouseDriver driver(pc);
  std::istringstream steps(GetParam().steps);
  int n = 0;
  for (std::string step; steps >> step; ++n) {
    if (step[0] == 's') {
      driver.SetButtons(std::stoi(step.substr(1)));
    } else if (step[0] == 'r') {
      EXPECT_EQ(Int33(pc, 0x0003).bx(), std::stoi(step.substr(1))) << "step " << n << ": " << step;
    } else {
      Int33(pc, 0x0000);
    }
  }
}

// A read takes at most one step of what the host did: in "s1 r1 s0 s1 r0 r1 r1" the release is
// shown first, though the button is already down again, since two reads of 1 would look like one
// long press. Five unread taps give only three presses, so a burst does not go on clicking long
// afterwards. A reset drops unread taps, but a button physically still held reads as down after
// it.
INSTANTIATE_TEST_SUITE_P(
    Latch, MouseDriverLatch,
    ::testing::Values(LatchCase{"TapBetweenReads", "r0 s1 s0 r1 r0 r0"},
                      LatchCase{"HeldStaysDown", "s1 r1 r1 r1 s0 r0 r0"},
                      LatchCase{"ReleaseAfterItWasSeen", "s1 r1 s0 r0"},
                      LatchCase{"ReleasedAndPressedAgainBetweenReads", "s1 r1 s0 s1 r0 r1 r1"},
                      LatchCase{"TapThenHold", "s1 s0 s1 r1 r0 r1 r1 s0 r0"},
                      LatchCase{"TwoTapsAreTwoPresses", "s1 s0 s1 s0 r1 r0 r1 r0 r0"},
                      LatchCase{"ABurstOfTapsIsCut",
                                "s1 s0 s1 s0 s1 s0 s1 s0 s1 s0 r1 r0 r1 r0 r1 r0 r0"},
                      LatchCase{"BothButtonsTapped", "s3 s0 r3 r0"},
                      LatchCase{"LeftTapWhileRightHeld", "s2 r2 s3 s2 r3 r2 s0 r0"},
                      LatchCase{"ResetForgetsUnreadTaps", "s1 s0 x r0"},
                      LatchCase{"HeldThroughAReset", "s1 r1 x r1 s0 r0"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MouseDriver, HeldHostPositionSurvivesTheSetUp) {
  Machine pc;
  MouseDriver driver(pc);
  // Init resets the driver and sets 250,250 through function 4, and Reinit does so again, so 10,20
  // survives only because of the hold. Once the hold ends, the same call moves the pointer.
  driver.SetHardwarePosition(10, 20);
  driver.HoldHardwarePosition(true);
  CMouse mouse(pc);
  ASSERT_EQ(mouse.Init(), 1);
  mouse.Reinit();
  mouse.Poll();
  EXPECT_EQ(mouse.x, 10);
  EXPECT_EQ(mouse.y, 20);
  driver.HoldHardwarePosition(false);
  Int33(pc, 0x0004, 250, 250);
  mouse.Poll();
  EXPECT_EQ(mouse.x, 250);
}

}  // namespace
