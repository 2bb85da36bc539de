/*
 * Drives a scripted host without a window and checks what the machine, the mouse driver and the
 * reader's mouse see of it. Building the host attaches it to the machine and delivers the events
 * of frame 1; each Present then ends a frame, takes its shots, advances the clock and delivers the
 * events of the next one. The tests therefore act like the reader's loop: look at the input first,
 * then present. The run asks to close at a close line or once the frame of its last line has been
 * presented.
 */
#include "host/headless_host.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "input/mouse.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "test_magazine.h"

namespace {

// A parse error is reported, but the caller still gets whatever events were read, since an ASSERT
// cannot be used in a function that returns a value.
std::vector<ScriptEvent> Script(const std::string& text) {
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_TRUE(ParseScript(text, "t.txt", &events, &error)) << error;
  return events;
}

// A screen of one colour, with a different pixel at each corner so orientation shows.
std::vector<uint16_t> Screen(uint16_t colour, int pitch = 640) {
  // The pitch counts pixels, not bytes. The corners are taken from the visible 640 columns, so
  // with a wider pitch the right-hand ones are not at the end of the stored row.
  std::vector<uint16_t> s(static_cast<size_t>(pitch) * 480, colour);
  s[0] = 0xF800;
  s[639] = 0x07E0;
  s[static_cast<size_t>(479) * pitch] = 0x001F;
  s[static_cast<size_t>(479) * pitch + 639] = 0xFFFF;
  return s;
}

// The driver and the mouse are built on pc, so pc has to be declared first; it is then also
// destroyed last. Tests declare the host after the rig, so the host goes before the machine it is
// attached to.
struct Rig {
  Machine pc;
  MouseDriver driver{pc};
  CMouse mouse{pc};
};

// The pitch must be the one the screen was built with, or the rows are read from the wrong places.
void PresentFrame(HeadlessHost& host, const std::vector<uint16_t>& screen, int pitch = 640) {
  host.Present(screen.data(), 640, 480, pitch);
}

TEST(HeadlessHost, FrameOneEventsAreThereBeforeTheFirstFrame) {
  Rig rig;
  HeadlessHost host(rig.pc, rig.driver, Script("1 key f1\n1 down right\n2 key esc\n"));
  EXPECT_EQ(rig.pc.Host(), &host);
  // F1 waits as one key but is read as two bytes, a zero and then the scan code 59. In the button
  // mask left is 1 and right is 2.
  ASSERT_EQ(rig.pc.Keys().KeysWaiting(), 1);
  EXPECT_EQ(rig.pc.Keys().ReadByte(), 0);
  EXPECT_EQ(rig.pc.Keys().ReadByte(), 59);
  EXPECT_EQ(rig.driver.Buttons(), 2);
  PresentFrame(host, Screen(0));
  EXPECT_EQ(rig.pc.Keys().ReadByte(), 27);
}

TEST(HeadlessHost, EventsOfFrameNComeRightAfterFrameNMinusOne) {
  Rig rig;
  ASSERT_EQ(rig.mouse.Init(), 1);
  HeadlessHost host(rig.pc, rig.driver, Script("3 move 100 200\n3 key a\n5 close\n"));
  rig.mouse.Reinit();
  auto screen = Screen(0);
  for (int frame = 1; frame <= 2; ++frame) {
    // Polling before presenting is what a pass of the reader does. After the first Present the
    // host has moved on to frame 2, which has no lines, so the pointer must still be at its start.
    rig.mouse.Poll();
    EXPECT_EQ(rig.mouse.x, 250) << frame;
    EXPECT_EQ(rig.mouse.y, 250) << frame;
    EXPECT_FALSE(rig.pc.Keys().KeyWaiting()) << frame;
    PresentFrame(host, screen);
  }
  // The pass that produces frame 3 sees them.
  rig.mouse.Poll();
  EXPECT_EQ(rig.mouse.x, 100);
  EXPECT_EQ(rig.mouse.y, 200);
  EXPECT_EQ(rig.pc.Keys().ReadByte(), 'a');
  EXPECT_EQ(host.FrameCount(), 2);
}

TEST(HeadlessHost, MoveAtFrameOneOutlivesTheReadersSetUp) {
  Rig rig;
  // The host comes first here, so the move is delivered before Init and Reinit run. They must not
  // put the pointer back to (250, 250).
  HeadlessHost host(rig.pc, rig.driver, Script("1 move 30 40\n4 move 700 -3\n"));
  ASSERT_EQ(rig.mouse.Init(), 1);
  rig.mouse.Reinit();
  rig.mouse.Poll();
  EXPECT_EQ(rig.mouse.x, 30);
  EXPECT_EQ(rig.mouse.y, 40);
  auto screen = Screen(0);
  // Three frames bring the host to the events of frame 4. The move to (700, -3) is then held
  // inside the pointer's range, at (618, 0).
  for (int i = 0; i < 3; ++i) PresentFrame(host, screen);
  rig.mouse.Poll();
  EXPECT_EQ(rig.mouse.x, 618);
  EXPECT_EQ(rig.mouse.y, 0);
}

TEST(HeadlessHost, ClickIsDownAtItsFrameAndUpAtTheNext) {
  Rig rig;
  ASSERT_EQ(rig.mouse.Init(), 1);
  HeadlessHost host(rig.pc, rig.driver, Script("2 click left\n3 down right\n6 close\n"));
  auto screen = Screen(0);
  // A click is reported only by the poll that first sees the button down. At frame 3 left is
  // released and right goes down, so the mask turns from 1 to 2; at frame 4 right is still held,
  // but no new click is reported.
  const int leftClicks[] = {0, 1, 0, 0};
  const int rightClicks[] = {0, 0, 1, 0};
  const int buttons[] = {0, 1, 2, 2};
  for (int frame = 1; frame <= 4; ++frame) {
    rig.mouse.Poll();
    EXPECT_EQ(rig.mouse.leftClick, leftClicks[frame - 1]) << frame;
    EXPECT_EQ(rig.mouse.rightClick, rightClicks[frame - 1]) << frame;
    EXPECT_EQ(rig.driver.Buttons(), buttons[frame - 1]) << frame;
    PresentFrame(host, screen);
  }
}

TEST(HeadlessHost, ClickReleaseComesBeforeTheNextFramesLines) {
  Rig rig;
  // If the release came after the lines of frame 2, the mask would end at 0.
  HeadlessHost host(rig.pc, rig.driver, Script("1 click left\n2 down left\n4 close\n"));
  EXPECT_EQ(rig.driver.Buttons(), 1);
  PresentFrame(host, Screen(0));
  EXPECT_EQ(rig.driver.Buttons(), 1);  // released, then pressed again by line 2
}

TEST(HeadlessHost, CloseRequestedOnceTheLastLinesFrameIsPresented) {
  Rig rig;
  // The lines are out of order on purpose: what counts is the highest frame, 4, not the frame of
  // the line written last.
  HeadlessHost host(rig.pc, rig.driver, Script("2 key a\n4 key b\n3 key c\n"));
  auto screen = Screen(0);
  for (int frame = 1; frame <= 3; ++frame) {
    EXPECT_FALSE(host.CloseRequested()) << frame;
    EXPECT_FALSE(rig.pc.CloseRequested()) << frame;
    PresentFrame(host, screen);
  }
  EXPECT_FALSE(host.CloseRequested());
  PresentFrame(host, screen);
  EXPECT_TRUE(host.CloseRequested());
  EXPECT_TRUE(rig.pc.CloseRequested());
}

TEST(HeadlessHost, CloseLineIsSeenByThePassOfItsFrame) {
  Rig rig;
  // A close line acts at the start of its frame: two presented frames are enough for frame 3. The
  // later line at frame 9 does not hold it off.
  HeadlessHost host(rig.pc, rig.driver, Script("3 close\n9 key a\n"));
  auto screen = Screen(0);
  PresentFrame(host, screen);
  EXPECT_FALSE(host.CloseRequested());
  PresentFrame(host, screen);
  EXPECT_TRUE(host.CloseRequested());
}

TEST(HeadlessHost, NoScriptIsExhaustedAtTheStart) {
  Rig rig;
  HeadlessHost host(rig.pc, rig.driver, {});
  EXPECT_TRUE(host.CloseRequested()) << "a run with nothing to do ends in order, not never";
}

TEST(HeadlessHost, VirtualClock) {
  Rig rig;
  HeadlessHost host(rig.pc, rig.driver, {}, 60);
  auto screen = Screen(0);
  EXPECT_EQ(rig.pc.Milliseconds(), 0u);
  PresentFrame(host, screen);
  // At 60 frames a second one frame is 1000000 / 60 = 16666.67 microseconds, rounded down when
  // read.
  EXPECT_EQ(host.Microseconds(), 16666u);
  EXPECT_EQ(rig.pc.Milliseconds(), 16u);
  for (int i = 0; i < 59; ++i) PresentFrame(host, screen);
  // The fraction must not be lost on the way: 60 frames of 16666 would give 999960 microseconds,
  // which is only 999 milliseconds.
  EXPECT_EQ(rig.pc.Milliseconds(), 1000u);
  for (int i = 0; i < 250; ++i) rig.pc.Idle();
  // Each Idle adds one millisecond, so a loop that waits without drawing still gets on.
  EXPECT_EQ(rig.pc.Milliseconds(), 1250u);

  Rig other;
  // With a rate of 0 frames take no time, and only Idle moves the clock.
  HeadlessHost unlimited(other.pc, other.driver, {}, 0);
  PresentFrame(unlimited, screen);
  EXPECT_EQ(other.pc.Milliseconds(), 0u);
  other.pc.Idle();
  EXPECT_EQ(other.pc.Milliseconds(), 1u);
}

TEST(HeadlessHost, KeepsTheVisibleScreenOfAWiderPitch) {
  Rig rig;
  HeadlessHost host(rig.pc, rig.driver, {});
  auto screen = Screen(0x1234, 704);
  screen[640] = 0xAAAA;  // beyond the visible row: not shown
  PresentFrame(host, screen, 704);
  // The kept frame is packed to 640 pixels a row. Index 640 is therefore the first pixel of the
  // second row, 0x1234, and not the 0xAAAA that lies there in the source.
  const std::vector<uint16_t> last = host.LastFrame();
  ASSERT_EQ(last.size(), 640u * 480u);
  EXPECT_EQ(last[0], 0xF800);
  EXPECT_EQ(last[1], 0x1234);
  EXPECT_EQ(last[639], 0x07E0);
  EXPECT_EQ(last[640], 0x1234);
  EXPECT_EQ(last[479 * 640], 0x001F);
  EXPECT_EQ(last[479 * 640 + 639], 0xFFFF);
}

// Reads an 8-bit RGB PNG into rows of RGB bytes; false if it is anything else.
bool ReadPng(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // libpng reports an error by jumping back to this point with a value other than zero. The block
  // is then skipped, ok stays false and the cleanup below still runs.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    *w = static_cast<int>(png_get_image_width(png, info));
    *h = static_cast<int>(png_get_image_height(png, info));
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
      rgb->resize(static_cast<size_t>(*w) * *h * 3);
      // The rows are stored without padding, w * 3 bytes each.
      for (int y = 0; y < *h; ++y)
        png_read_row(png, rgb->data() + static_cast<size_t>(y) * *w * 3, nullptr);
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

// Gives each test a folder named after it, removed with all its shots at the end.
class HeadlessShots : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: the same tests may run at once from another build.
    dir_ = MakeTempDir(std::string("vkmag_shots_") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(HeadlessShots, TakenAfterTheirFrameAsBtmAndPng) {
  Rig rig;
  std::string text = "2 shot " + Path("two.btm") + "\n2 shot " + Path("two.png") + "\n";
  HeadlessHost host(rig.pc, rig.driver, Script(text));
  auto first = Screen(0x0000);
  // Frame 2 holds colours whose 8-bit forms are worked out by hand below.
  auto second = Screen(0x8410);
  second[1] = 0x0821;  // r=1 g=1 b=1
  // The shots belong to frame 2, so presenting frame 1 must not write them yet.
  PresentFrame(host, first);
  EXPECT_FALSE(std::filesystem::exists(Path("two.btm")));
  PresentFrame(host, second);
  EXPECT_EQ(host.ShotsFailed(), 0);

  std::vector<uint8_t> btm = ReadFile(Path("two.btm"));
  // Four header bytes and two for each pixel: 4 + 640 * 480 * 2 = 614404.
  ASSERT_EQ(btm.size(), 4u + 640u * 480u * 2u);
  EXPECT_EQ(btm[0] | (btm[1] << 8), 640);
  EXPECT_EQ(btm[2] | (btm[3] << 8), 480);
  for (size_t i = 0; i < second.size(); ++i) {
    uint16_t p = static_cast<uint16_t>(btm[4 + 2 * i] | (btm[5 + 2 * i] << 8));
    ASSERT_EQ(p, second[i]) << i;
  }

  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ReadPng(Path("two.png"), &w, &h, &rgb));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  struct Expect {
    size_t index;
    uint8_t r, g, b;
  };
  const Expect expected[] = {
      {0, 255, 0, 0},          // 0xF800
      {1, 8, 4, 8},            // 0x0821: 1 -> 00001000 | 0, 1 -> 000001 00 | 0
      {2, 132, 130, 132},      // 0x8410: 16 -> 10000100, 32 -> 10000010
      {639, 0, 255, 0},        // 0x07E0
      {479 * 640, 0, 0, 255},  // 0x001F
      {479 * 640 + 639, 255, 255, 255},
  };
  // The index counts pixels, so the bytes start at three times it. The low bits are filled with
  // the top bits of the value: 16 of 5 bits gives 16 << 3 | 16 >> 2 = 132, and 32 of 6 bits gives
  // 32 << 2 | 32 >> 4 = 130.
  for (const Expect& e : expected) {
    EXPECT_EQ(rgb[3 * e.index], e.r) << e.index;
    EXPECT_EQ(rgb[3 * e.index + 1], e.g) << e.index;
    EXPECT_EQ(rgb[3 * e.index + 2], e.b) << e.index;
  }
}

TEST_F(HeadlessShots, UnwritableShotIsCountedAndTheRunGoesOn) {
  Rig rig;
  HeadlessHost host(rig.pc, rig.driver,
                    Script("1 shot " + Path("no/such/dir/x.png") + "\n3 close\n"));
  // The missing folders are not created. The line at frame 3 keeps the script going, so a close
  // request here could only come from the failed shot.
  PresentFrame(host, Screen(0));
  EXPECT_EQ(host.ShotsFailed(), 1);
  EXPECT_FALSE(host.CloseRequested());
  EXPECT_FALSE(std::filesystem::exists(Path("no/such/dir/x.png")));
}

TEST_F(HeadlessShots, SameScriptSameFiles) {
  std::vector<uint8_t> files[2];
  for (int run = 0; run < 2; ++run) {
    // Each run gets a machine and a host of its own, so nothing carries over from the first to the
    // second.
    Rig rig;
    std::string path = Path(run == 0 ? "a.png" : "b.png");
    HeadlessHost host(rig.pc, rig.driver, Script("1 shot " + path + "\n"));
    PresentFrame(host, Screen(0x5AA5));
    files[run] = ReadFile(path);
  }
  // Two empty results would also be equal, so the first is checked on its own.
  EXPECT_FALSE(files[0].empty());
  EXPECT_EQ(files[0], files[1]);
}

}  // namespace
