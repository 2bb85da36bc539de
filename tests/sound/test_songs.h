// Songs built for the sound tests with the XM writer.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/xm_writer.h"

// `orderCount` orders over patterns of `rows` rows (order i plays pattern i % 2), one
// channel, a tone struck on row 0 of every pattern.
inline XmSong RowSong(int orderCount, int rows, int ticksPerRow, int bpm, int restart = 0) {
  XmSong song;
  song.channels = 1;
  song.ticksPerRow = ticksPerRow;
  song.bpm = bpm;
  song.restartPosition = restart;
  for (int p = 0; p < 2; ++p) {
    XmPattern pattern(rows, 1);
    pattern.At(0, 0).note = 49;
    pattern.At(0, 0).instrument = 1;
    song.patterns.push_back(pattern);
  }
  for (int i = 0; i < orderCount; ++i) song.orders.push_back(static_cast<uint8_t>(i % 2));
  XmInstrument tone;
  tone.name = "tone";
  tone.sample = XmSquareWave(100, true);
  song.instruments.push_back(tone);
  return song;
}

inline std::vector<uint8_t> RowSongBytes(int orderCount, int rows, int ticksPerRow, int bpm,
                                         int restart = 0) {
  return WriteXm(RowSong(orderCount, rows, ticksPerRow, bpm, restart));
}

// Position fields.
inline int PosOrder(uint32_t p) {
  return static_cast<int>(p >> 16);
}
inline int PosRow(uint32_t p) {
  return static_cast<int>((p >> 8) & 0xFF);
}
inline int PosTick(uint32_t p) {
  return static_cast<int>(p & 0xFF);
}
