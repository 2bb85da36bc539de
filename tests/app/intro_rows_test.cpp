#include "app/intro_rows.h"

#include <gtest/gtest.h>

#include <functional>

#include "test_songs.h"

namespace {

// A song as the intro hears it: its position at each millisecond (order, row, tick).
struct Heard {
  bool playing = true;
  int order = 0, row = 0, tick = 0;
};
using Song = std::function<Heard(uint32_t ms)>;

uint32_t Position(const Heard& h) {
  return static_cast<uint32_t>(h.order) << 16 | static_cast<uint32_t>(h.row) << 8 |
         static_cast<uint32_t>(h.tick);
}

// Rows of `rowsPerPattern`, `msPerRow` each, six ticks a row, through the orders in turn.
Song Steady(int rowsPerPattern, uint32_t msPerRow) {
  return [=](uint32_t ms) {
    uint32_t rows = ms / msPerRow;
    return Heard{true, static_cast<int>(rows / rowsPerPattern),
                 static_cast<int>(rows % rowsPerPattern),
                 static_cast<int>(ms % msPerRow * 6 / msPerRow)};
  };
}

// The millisecond at which the wait is over, looking once a millisecond from `fromMs`
// (0 when it never is within a minute).
uint32_t ReachedAt(IntroRowClock& clock, const IntroWait& wait, const Song& song, uint32_t fromMs) {
  clock.Begin(wait);
  for (uint32_t ms = fromMs; ms < fromMs + 60000; ++ms) {
    Heard h = song(ms);
    if (clock.Reached(ms, h.playing, Position(h))) return ms;
  }
  return 0;
}

TEST(IntroRowClockTest, ASongThatWorksKeepsItsTiming) {
  IntroRowClock clock({64, 64}, true, 0);
  Song song = Steady(64, 120);
  EXPECT_EQ(ReachedAt(clock, {23, false}, song, 0), 23u * 120);
  EXPECT_EQ(ReachedAt(clock, {52, false}, song, 23 * 120), 52u * 120);
  EXPECT_EQ(ReachedAt(clock, {3, true}, song, 54 * 120), 67u * 120);  // row 3 of the next
  EXPECT_FALSE(clock.OnStandIn());
}

TEST(IntroRowClockTest, ASlowSongIsWaitedFor) {
  IntroRowClock clock({64, 64}, true, 0);
  Song song = Steady(64, 2500);  // slower than the stall limit per row, but its ticks move
  EXPECT_EQ(ReachedAt(clock, {23, false}, song, 0), 23u * 2500);
  EXPECT_FALSE(clock.OnStandIn());
}

struct LostCase {
  const char* name;
  std::vector<int> orderRows;
  Song song;
  IntroWait wait;
  uint32_t fromMs;
  uint32_t expectedMs;  // when the wait ends, on the stand-in clock
};

class IntroRowClockLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(IntroRowClockLost, GoesOnFromThatMomentOnTheStandIn) {
  const LostCase& c = GetParam();
  IntroRowClock clock(c.orderRows, true, 0);
  EXPECT_EQ(ReachedAt(clock, c.wait, c.song, c.fromMs), c.expectedMs);
  EXPECT_TRUE(clock.OnStandIn());
}

const Heard kStuck{true, 0, 10, 0};

INSTANTIATE_TEST_SUITE_P(
    Songs, IntroRowClockLost,
    ::testing::Values(
        // A 16-row pattern never holds row 23: the stand-in starts at once, from row 0.
        LostCase{"SixteenRowPatterns", {16, 16}, Steady(16, 120), {23, false}, 0, 23 * 120},
        // A 32-row pattern holds row 23 but not row 35: given up at the wait for 35 (at row 28).
        LostCase{
            "ThirtyTwoRowPatterns", {32, 32}, Steady(32, 120), {35, false}, 28 * 120, 35 * 120},
        LostCase{"SongLengthZero", {-1}, Steady(64, 120), {23, false}, 0, 23 * 120},
        LostCase{
            "EveryOrderNamesNoPattern", {-1, -1, -1}, Steady(64, 120), {23, false}, 0, 23 * 120},
        // Pattern lengths unknown, the song stops at row 10: 2 s later the stand-in goes on
        // from row 10.
        LostCase{"Stalled",
                 {},
                 [](uint32_t ms) { return ms < 1200 ? Steady(64, 120)(ms) : kStuck; },
                 {23, false},
                 0,
                 1200 + 2000 + 13 * 120},
        // Back to row 0 after row 10 each time (a jump): given up at the first jump back.
        LostCase{"WrappedBeforeTheRow",
                 {},
                 [](uint32_t ms) { return Steady(64, 120)(ms % (11 * 120)); },
                 {23, false},
                 0,
                 11 * 120 + 23 * 120},
        LostCase{"Stopped",
                 {64},
                 [](uint32_t ms) {
                   return Heard{ms < 600, 0, static_cast<int>(ms / 120), 0};
                 },
                 {23, false},
                 0,
                 600 + 18 * 120},
        // Row 3 of the next pattern, but the next one has 2 rows.
        LostCase{"NextPatternTooShort",
                 {64, 2},
                 Steady(64, 120),
                 {3, true},
                 54 * 120,
                 64 * 120 + 3 * 120},
        // Row 3 awaited, the song jumps from row 60 to row 8 of the next pattern.
        LostCase{"WrappedPastAnExactRow",
                 {},
                 [](uint32_t ms) {
                   return ms < 61 * 120
                              ? Steady(64, 120)(ms)
                              : Heard{true, 1, 8 + static_cast<int>((ms - 61 * 120) / 120), 0};
                 },
                 {3, true},
                 54 * 120,
                 61 * 120 + (64 - 8 + 3) * 120}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(IntroRowClockTest, ASongThatDoesNotPlayUsesTheStandInFromTheStart) {
  IntroRowClock clock({64}, false, 500);
  EXPECT_EQ(ReachedAt(clock, {23, false}, Steady(64, 120), 500), 500u + 23 * 120);
  EXPECT_TRUE(clock.OnStandIn());
}

TEST(XmOrderRowsTest, ReadsThePatternOfEachOrder) {
  std::vector<uint8_t> song = TestIntroSong();
  EXPECT_EQ(XmOrderRows(song.data(), song.size()), (std::vector<int>{64, 64}));
  song[80 + 1] = 0xFF;  // the second order names no pattern
  EXPECT_EQ(XmOrderRows(song.data(), song.size()), (std::vector<int>{64, -1}));
  song[64] = 0;  // song length 0
  song[65] = 0;
  EXPECT_EQ(XmOrderRows(song.data(), song.size()), (std::vector<int>{-1}));
  EXPECT_TRUE(XmOrderRows(song.data(), 70).empty());  // cut inside the header
  song[0] = 'X';
  EXPECT_TRUE(XmOrderRows(song.data(), song.size()).empty());
}

}  // namespace
