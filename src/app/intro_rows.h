// The row clock the intro follows: the rows of "intro.xm" as they are heard, or, when the
// song cannot bring the row the intro waits for, a stand-in clock at the song's default pace
// (6 ticks a row at 125 BPM: 120 ms a row, 64 rows a pattern).
//
// The song is given up on, for the rest of the intro, from the moment it can no longer bring
// the awaited row: it does not play or has stopped; the pattern playing has no such row; its
// row went back (a new pattern, a jump) before reaching it, or, for an exact row awaited in
// the next pattern, went back twice or past it; or its position has not moved for 2 s. The
// stand-in then goes on from the row the song was at. A song that is merely slow is waited
// for as long as it moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct IntroWait {
  int row;
  bool exactly;  // the row itself (awaited in the next pattern), else that row or later
};

// The rows of the pattern at each order position of an XM song, -1 for an order naming no
// pattern; empty when the bytes are not an XM song whose header can be read.
std::vector<int> XmOrderRows(const uint8_t* song, size_t size);

class IntroRowClock {
 public:
  static constexpr uint32_t kStandInRowMs = 120;
  static constexpr int kStandInRows = 64;
  static constexpr uint32_t kStallMs = 2000;

  // `orderRows` from XmOrderRows (empty: pattern lengths unknown); a song that does not play
  // starts the stand-in at row 0 at `nowMs`.
  IntroRowClock(std::vector<int> orderRows, bool songPlays, uint32_t nowMs);

  // Starts waiting for `wait`.
  void Begin(const IntroWait& wait);
  // One look at the clock at `nowMs`, with the song's state then (position = order x 65536 +
  // row x 256 + tick): whether the awaited row has come.
  bool Reached(uint32_t nowMs, bool playing, uint32_t position);

  bool OnStandIn() const { return standIn_; }

 private:
  void FallBack(uint32_t nowMs, int row);
  int StandInRow(uint32_t nowMs) const;
  bool Matches(int row) const { return wait_.exactly ? row == wait_.row : row >= wait_.row; }

  std::vector<int> orderRows_;
  IntroWait wait_{0, false};
  bool standIn_ = false;
  int standInRow_ = 0;
  uint32_t standInMs_ = 0;
  bool seen_ = false;  // a row was seen during this wait
  int lastRow_ = 0;
  int wentBack_ = 0;
  bool moved_ = false;  // a position was seen at all
  uint32_t lastPosition_ = 0;
  uint32_t lastMoveMs_ = 0;
};
