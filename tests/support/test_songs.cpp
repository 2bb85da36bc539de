/*
 * Composes small XM songs as XmSong values and serialises them with WriteXm. TestSong supplies an
 * empty two-channel frame that the loop and intro songs fill with notes, while RowSong builds its
 * own one-channel song so that tempo, length and restart can be chosen.
 */
#include "test_songs.h"

#include "assets/xm_writer.h"

XmSong TestSong(int patterns, int rows) {
  XmSong song;
  song.name = "test";
  song.channels = 2;
  XmInstrument inst;
  inst.name = "square";
  inst.sample = XmSquareWave(32, true);
  song.instruments.push_back(inst);
  for (int p = 0; p < patterns; ++p) {
    song.patterns.emplace_back(rows, song.channels);
    song.orders.push_back(static_cast<uint8_t>(p));
  }
  return song;
}

std::vector<uint8_t> TestLoopSong(const std::string& name) {
  XmSong song = TestSong(1, 16);
  // The pitch depends on the length of the name alone: "sparin.xm" has 9 characters and starts at
  // note 46, while "morle.xm" and "tinko.xm" both start at 45.
  uint8_t base = static_cast<uint8_t>(37 + name.size() % 12);
  for (int r = 0; r < 16; r += 4) {
    XmCell& c = song.patterns[0].At(r, 0);
    // Strikes rows 0, 4, 8 and 12, two semitones higher each time: from 45 that is 45, 47, 49, 51.
    c.note = static_cast<uint8_t>(base + r / 4 * 2);
    c.instrument = 1;
  }
  return WriteXm(song);
}

std::vector<uint8_t> TestIntroSong() {
  XmSong song = TestSong(2, 64);
  for (int p = 0; p < 2; ++p)
    for (int r = 0; r < 64; r += 8) {
      XmCell& c = song.patterns[p].At(r, 0);
      // Climbs from 49 to 53 and starts over, so row 40 plays 49 again.
      c.note = static_cast<uint8_t>(49 + (r / 8) % 5);
      c.instrument = 1;
    }
  return WriteXm(song);
}

XmSong RowSong(int orderCount, int rows, int ticksPerRow, int bpm, int restart) {
  XmSong song;
  song.channels = 1;
  song.ticksPerRow = ticksPerRow;
  song.bpm = bpm;
  song.restartPosition = restart;
  // Both patterns exist even when orderCount is 1; three orders play patterns 0, 1, 0.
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

std::vector<uint8_t> RowSongBytes(int orderCount, int rows, int ticksPerRow, int bpm, int restart) {
  return WriteXm(RowSong(orderCount, rows, ticksPerRow, bpm, restart));
}
