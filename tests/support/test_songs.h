// Short XM songs for the tests, written with the toolkit's XM writer, and the fields of the
// sound kit's playback position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/xm_writer.h"

// Two channels, one square-wave instrument, `patterns` patterns of `rows` rows played in
// order, and no notes yet: a song the test writes its notes into.
XmSong TestSong(int patterns, int rows);
// A looping song of one 16-row pattern; its notes differ with the name.
std::vector<uint8_t> TestLoopSong(const std::string& name);
// Two patterns of 64 rows at the default pace (6 ticks a row, 125 BPM), as the intro needs:
// rows 23 to 52 of the first, then row 3 of the next.
std::vector<uint8_t> TestIntroSong();

// `orderCount` orders over patterns of `rows` rows (order i plays pattern i % 2), one
// channel, a tone struck on row 0 of every pattern: a song whose pace the test chooses.
XmSong RowSong(int orderCount, int rows, int ticksPerRow, int bpm, int restart = 0);
std::vector<uint8_t> RowSongBytes(int orderCount, int rows, int ticksPerRow, int bpm,
                                  int restart = 0);

// The position's fields: order x 65536 + row x 256 + tick.
inline int PosOrder(uint32_t p) {
  return static_cast<int>(p >> 16);
}
inline int PosRow(uint32_t p) {
  return static_cast<int>((p >> 8) & 0xFF);
}
inline int PosTick(uint32_t p) {
  return static_cast<int>(p & 0xFF);
}
