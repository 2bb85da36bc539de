// A small writer of XM (Extended Module) songs, for the tests and the sample magazine's
// generator. It writes version 1.04 files: packed patterns, instruments of one sample each
// (8- or 16-bit, delta-encoded), an order table, restart position, default tempo and BPM.
//
// Failure modes: WriteXm returns an empty vector when the song cannot be stored in the
// format (no orders or more than 256, an order naming a missing pattern, more than 32
// channels, a pattern of 0 or more than 256 rows, more than 128 instruments, a loop outside
// its sample). Nothing else is checked: notes and effects are written as given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XmCell {
  uint8_t note = 0;        // 1 = C-0 ... 96 = B-7, 97 = key off, 0 = none
  uint8_t instrument = 0;  // 1-based, 0 = none
  uint8_t volume = 0;      // volume column byte as stored (0x10-0x50 = volume 0-64)
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct XmPattern {
  XmPattern(int rowCount, int channelCount)
      : rows(rowCount),
        channels(channelCount),
        cells(static_cast<size_t>(rowCount > 0 ? rowCount : 0) *
              (channelCount > 0 ? channelCount : 0)) {}
  XmCell& At(int row, int channel) { return cells[static_cast<size_t>(row) * channels + channel]; }
  const XmCell& At(int row, int channel) const {
    return cells[static_cast<size_t>(row) * channels + channel];
  }

  int rows;
  int channels;
  std::vector<XmCell> cells;  // row-major
};

enum class XmLoop : uint8_t { kNone = 0, kForward = 1, kPingPong = 2 };

struct XmSample {
  std::string name;
  bool sixteenBit = false;
  std::vector<int16_t> frames;  // 8-bit samples use -128..127
  XmLoop loop = XmLoop::kNone;
  uint32_t loopStart = 0;   // in frames
  uint32_t loopLength = 0;  // in frames
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
};

struct XmInstrument {
  std::string name;
  bool hasSample = true;
  XmSample sample;
};

struct XmSong {
  std::string name;
  int channels = 4;
  int restartPosition = 0;
  int ticksPerRow = 6;  // the default tempo
  int bpm = 125;
  bool linearFrequencies = true;
  std::vector<uint8_t> orders;
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
};

std::vector<uint8_t> WriteXm(const XmSong& song);

// One period of a square wave, `periodFrames` long, looped forward: a tone that can be heard.
XmSample XmSquareWave(int periodFrames, bool sixteenBit);
