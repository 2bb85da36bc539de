/*
 * Composes five songs from synthesised samples and serialises them as XM files. MakeSongs builds
 * the songs, passes each to WriteXm and appends the bytes under its file name. The loops come from
 * Song, which arranges patterns made by Bars, while Intro places its notes row by row. Both turn
 * scale degrees into pitches with ScaleNote and write cells with Put. Melodic choices come from
 * Hash of a style's seed, so the notes are the same on every run.
 */
#include "songs.h"

#include <algorithm>
#include <cmath>

#include "assets/xm_writer.h"
#include "paint.h"  // Noise01

namespace {
constexpr float kPi = 3.14159265f;
constexpr int kPeriod = 32;  // frames per cycle at C-4: 8363 / 32 Hz, middle C

// Instrument numbers start at 1, so number n must be entry n - 1 of what Instruments returns;
// reorder both together.
enum Instrument { kPluck = 1, kBass, kPad, kKick, kSnare, kHat, kBell };
// The three pad channels must stay consecutive because chords are written to kPad1 + k. kChannels,
// at the end, is the channel count.
enum Channel { kLead = 0, kBassCh, kPad1, kPad2, kPad3, kKickCh, kSnareCh, kHatCh, kChannels };

XmSample Sample(const char* name, std::vector<float> wave, bool loop, uint8_t volume) {
  XmSample s;
  s.name = name;
  s.sixteenBit = true;
  // Clamping first keeps the cast in range, and 30000 stays a little below the 16-bit limit.
  for (float v : wave) s.frames.push_back(static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 30000));
  // The loop spans the whole wave, so its end must run smoothly into its start.
  if (loop) {
    s.loop = XmLoop::kForward;
    s.loopStart = 0;
    s.loopLength = static_cast<uint32_t>(s.frames.size());
  }
  s.volume = volume;
  return s;
}

std::vector<XmInstrument> Instruments() {
  // Sums sine partials given as multiples of the base pitch, then shapes them with an attack and a
  // decay.
  auto tone = [](int frames, float decay, std::initializer_list<std::pair<float, float>> partials) {
    std::vector<float> w(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      float t = static_cast<float>(i) / kPeriod, v = 0;
      for (auto [mult, amp] : partials) v += amp * std::sin(2 * kPi * mult * t);
      // Fades in over 40 frames, about 5 ms at 8363 Hz.
      float attack = std::min(1.0f, i / 40.0f);
      // Decay is per second at C-4: the pluck's 4 falls to 1/e after about 2090 frames and to
      // about 3.5% by frame 7000, so the end of the sample is quiet.
      w[static_cast<size_t>(i)] = v * attack * std::exp(-decay * i / 8363.0f);
    }
    return w;
  };
  std::vector<XmInstrument> out(7);
  out[0] = {"pluck", true,
            Sample("pluck", tone(7000, 4.0f, {{1, 0.6f}, {2, 0.25f}, {3, 0.12f}, {4, 0.06f}}),
                   false, 48)};
  out[1] = {"bass", true,
            Sample("bass", tone(9000, 2.2f, {{0.5f, 0.7f}, {1, 0.3f}, {1.5f, 0.1f}}), false, 56)};
  // The pad loops over whole cycles of every partial, so it can hold a chord.
  std::vector<float> pad(kPeriod * 8);
  // 256 frames hold exactly 8, 16 and 24 cycles of the three partials. There is no fade here, as
  // it would be heard on each pass of the loop.
  for (size_t i = 0; i < pad.size(); ++i) {
    float t = static_cast<float>(i) / kPeriod;
    pad[i] = 0.45f * std::sin(2 * kPi * t) + 0.15f * std::sin(2 * kPi * 2 * t) +
             0.08f * std::sin(2 * kPi * 3 * t);
  }
  out[2] = {"pad", true, Sample("pad", pad, true, 20)};
  std::vector<float> kick(2600), snare(2200), hat(700);
  float phase = 0;
  for (size_t i = 0; i < kick.size(); ++i) {
    float f = 40 + 110 * std::exp(-static_cast<float>(i) / 300.0f);
    // The pitch slides from 150 Hz towards 40 Hz, so phase is summed frame by frame; computing it
    // from the current frequency alone would bend the sweep.
    phase += 2 * kPi * f / 8363.0f;
    kick[i] = std::sin(phase) * std::exp(-static_cast<float>(i) / 900.0f);
  }
  // Noise is moved from 0..1 to -1..1 and mixed with a tone of about 186 Hz. The hat below uses
  // other noise inputs and dies away faster.
  for (size_t i = 0; i < snare.size(); ++i)
    snare[i] = ((Noise01(static_cast<uint32_t>(i) + 7) * 2 - 1) * 0.7f +
                0.3f * std::sin(2 * kPi * i / 45.0f)) *
               std::exp(-static_cast<float>(i) / 500.0f);
  for (size_t i = 0; i < hat.size(); ++i)
    hat[i] = (Noise01(static_cast<uint32_t>(i) * 3 + 99) * 2 - 1) *
             std::exp(-static_cast<float>(i) / 120.0f);
  out[3] = {"kick", true, Sample("kick", kick, false, 60)};
  out[4] = {"snare", true, Sample("snare", snare, false, 36)};
  out[5] = {"hat", true, Sample("hat", hat, false, 22)};
  out[6] = {"bell", true,
            Sample("bell", tone(12000, 2.5f, {{1, 0.5f}, {2.76f, 0.2f}, {5.4f, 0.1f}}), false, 44)};
  return out;
}

// MIDI note numbers to XM notes (C-4, note 49, is MIDI 60).
uint8_t Note(int midi) {
  // XM notes run from 1 to 96. Clamping keeps a low pitch from becoming 0, an empty cell, and a
  // high one from becoming 97, key off.
  return static_cast<uint8_t>(std::clamp(midi - 11, 1, 96));
}

// Overwrites the note, instrument and volume of the cell, so a later call for the same place wins.
// Volume column values 0x10 to 0x50 set volume 0 to 64: 40 is stored as 0x38.
void Put(XmPattern& p, int row, int channel, int midi, int instrument, int volume) {
  XmCell& c = p.At(row, channel);
  c.note = Note(midi);
  c.instrument = static_cast<uint8_t>(instrument);
  c.volume = static_cast<uint8_t>(0x10 + std::clamp(volume, 0, 64));
}

struct Style {
  int key;  // MIDI root of the key
  bool minor;
  int chords[4];  // scale degrees 0..6 of the four bars
  int lead;       // instrument
  uint32_t seed;
  int drums;  // 0 none, 1 soft, 2 full
};

int ScaleNote(const Style& s, int degree) {
  static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11}, kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
  // Rounds down for negative degrees too, since plain division would leave a negative table index.
  // In C major from 60, degree -1 gives octave -1 and d 6, so 60 - 12 + 11 = 59.
  int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
  int d = degree - octave * 7;
  return s.key + 12 * octave + (s.minor ? kMinor : kMajor)[d];
}

// One pattern of four bars of 16 rows: a chord a bar on the pad, bass on the beats, drums,
// and a melody that keeps to the chord on strong steps and walks the scale between them.
XmPattern Bars(const Style& s, int variant, bool melody) {
  XmPattern p(64, kChannels);
  static const char* const kRhythms[4] = {"x.x.x...x.x.xx..", "x...x.x.x...x.x.",
                                          "x.xx..x.x.x...x.", "x..x..x.x...xx.."};
  // The tune starts an octave above the first chord's root, and degree carries over from bar to
  // bar.
  int degree = 7 + s.chords[0];
  for (int bar = 0; bar < 4; ++bar) {
    int chord = s.chords[bar];
    int row0 = bar * 16;
    // Every other scale degree builds a triad: chord 5 in C major takes degrees 5, 7 and 9, or A,
    // C and E. The looping pad rings until the next bar's chord takes over these channels.
    for (int k = 0; k < 3; ++k) Put(p, row0, kPad1 + k, ScaleNote(s, chord + 2 * k), kPad, 40);
    for (int beat = 0; beat < 4; ++beat) {
      // The bass plays the chord's root an octave down, and a fifth above that on the third beat.
      int bassNote = ScaleNote(s, chord) - 12 + (beat == 2 ? 7 : 0);
      Put(p, row0 + beat * 4, kBassCh, bassNote, kBass, beat == 0 ? 60 : 44);
      // Soft drums kick on the first and third beats; full drums add lighter kicks on the other
      // two, plus hats halfway between beats.
      if (s.drums > 0 && (beat % 2 == 0 || s.drums > 1))
        Put(p, row0 + beat * 4, kKickCh, 60, kKick, beat % 2 == 0 ? 60 : 36);
      if (s.drums > 0 && beat % 2 == 1) Put(p, row0 + beat * 4, kSnareCh, 60, kSnare, 48);
      if (s.drums > 1) Put(p, row0 + beat * 4 + 2, kHatCh, 72, kHat, 40);
    }
    if (!melody) continue;
    // Bars 0 and 2 share a rhythm, as do 1 and 3, and the variant shifts both picks.
    const char* rhythm =
        kRhythms[(Hash(s.seed + static_cast<uint32_t>(bar % 2 + variant * 2)) >> 3) % 4];
    for (int step = 0; step < 16; ++step) {
      if (rhythm[step] != 'x') continue;
      // The variant enters this hash only from the third bar, so in the first half two variants of
      // a style draw the same value for the same step, though their rhythms may differ.
      uint32_t h = Hash(s.seed * 31 +
                        static_cast<uint32_t>(bar * 16 + step + (bar >= 2 ? variant * 100 : 0)));
      if (step % 4 == 0) {
        // Nearest chord tone to where the tune is.
        int best = degree;
        for (int d = degree - 3; d <= degree + 3; ++d)
          if (((d - chord) % 7 + 7) % 7 % 2 == 0 &&
              std::abs(d - degree) < std::abs(best - degree) + (best == degree ? 0 : 1))
            best = d;
        degree = best;
      } else {
        // Moves by -1, 0 or 1, and about one time in five by 2 more, so the widest rise is 3
        // degrees.
        degree += static_cast<int>(h % 3) - 1 + ((h >> 4) % 5 == 0 ? 2 : 0);
      }
      // Keeps the line within nine degrees, and the clamped value is where the next step starts.
      degree = std::clamp(degree, 5, 13);
      Put(p, row0 + step, kLead, ScaleNote(s, degree) + 12, s.lead, step % 4 == 0 ? 52 : 40);
    }
  }
  return p;
}

XmSong Song(const char* name, const Style& s, int bpm, int speed) {
  XmSong song;
  song.name = name;
  song.channels = kChannels;
  song.bpm = bpm;
  song.ticksPerRow = speed;
  song.instruments = Instruments();
  // The opening pattern is the same harmony with soft drums and no melody.
  Style quiet = s;
  quiet.drums = 1;
  song.patterns.push_back(Bars(quiet, 0, false));
  song.patterns.push_back(Bars(s, 0, true));
  song.patterns.push_back(Bars(s, 1, true));
  Style turn = s;
  // Reads from s, not turn, so no chord is overwritten before it is copied: {0, 5, 3, 4} becomes
  // {3, 4, 0, 4}.
  turn.chords[0] = s.chords[2], turn.chords[1] = s.chords[3], turn.chords[2] = s.chords[0],
  turn.chords[3] = s.chords[3];
  song.patterns.push_back(Bars(turn, 2, true));
  song.orders = {0, 1, 2, 1, 3, 2};
  // Repeats start at the second order, so the quiet opening is heard once.
  song.restartPosition = 1;
  return song;
}

// The intro: the cover's pictures arrive on rows 23, 25, 27, 28, 35, 38, 40, 43 and 52 of
// the first pattern, and the intro ends on row 3 of the next, so each arrival has a note.
XmSong Intro() {
  Style s{57, true, {0, 5, 3, 4}, kBell, 5, 0};
  XmSong song;
  song.name = "vk sampler intro";
  song.channels = kChannels;
  // At 125 BPM a tick lasts 20 ms and a row of 6 ticks 120 ms, which puts row 23 at 2.76 s.
  // Changing either number moves all the arrivals.
  song.bpm = 125;
  song.ticksPerRow = 6;
  song.instruments = Instruments();
  XmPattern first(64, kChannels), second(64, kChannels);
  for (int k = 0; k < 3; ++k) Put(first, 0, kPad1 + k, ScaleNote(s, 2 * k), kPad, 36);
  // Hats on rows 0 to 20 swell from volume 16 to 36 before the first arrival.
  for (int r = 0; r < 23; r += 4) Put(first, r, kHatCh, 72, kHat, 16 + r);
  Put(first, 16, kBassCh, ScaleNote(s, 0) - 12, kBass, 50);
  // arrivals and tune are read in step, and the loop's 9 must match both lengths.
  const int arrivals[] = {23, 25, 27, 28, 35, 38, 40, 43, 52};
  const int tune[] = {7, 9, 11, 12, 11, 9, 13, 12, 14};
  for (int i = 0; i < 9; ++i) {
    Put(first, arrivals[i], kLead, ScaleNote(s, tune[i]), kBell, 56);
    Put(first, arrivals[i], kKickCh, 60, kKick, i == 0 || i == 8 ? 64 : 34);
  }
  for (int k = 0; k < 3; ++k) Put(first, 32, kPad1 + k, ScaleNote(s, 5 + 2 * k), kPad, 40);
  for (int k = 0; k < 3; ++k) Put(first, 48, kPad1 + k, ScaleNote(s, 4 + 2 * k), kPad, 44);
  Put(first, 32, kBassCh, ScaleNote(s, 5) - 12, kBass, 54);
  Put(first, 48, kBassCh, ScaleNote(s, 4) - 12, kBass, 58);
  // A snare roll on odd rows rises from volume 20 to 50 into the next pattern.
  for (int r = 53; r < 64; r += 2) Put(first, r, kSnareCh, 60, kSnare, 20 + (r - 53) * 3);
  // The resolution, on which the main screen arrives.
  for (int k = 0; k < 3; ++k) Put(second, 0, kPad1 + k, ScaleNote(s, 2 * k) + 12, kPad, 48);
  Put(second, 0, kBassCh, ScaleNote(s, 0) - 12, kBass, 64);
  Put(second, 0, kKickCh, 60, kKick, 64);
  Put(second, 0, kLead, ScaleNote(s, 14), kBell, 60);
  Put(second, 3, kLead, ScaleNote(s, 11), kBell, 40);
  song.patterns = {first, second};
  song.orders = {0, 1};
  return song;
}
}  // namespace

bool MakeSongs(Entries* out) {
  struct Plan {
    const char* file;
    XmSong song;
  };
  Plan plans[] = {
      {"intro.xm", Intro()},
      {"morle.xm", Song("morle", Style{60, false, {0, 5, 3, 4}, kPluck, 11, 2}, 125, 6)},
      {"sparin.xm", Song("sparin", Style{57, true, {0, 5, 2, 6}, kBell, 23, 2}, 140, 6)},
      {"dulvaset.xm", Song("dulvaset", Style{62, false, {0, 3, 5, 4}, kPad, 37, 1}, 100, 6)},
      {"tinko.xm", Song("tinko", Style{55, false, {0, 4, 5, 3}, kPluck, 41, 2}, 150, 5)},
  };
  // Appends to *out without clearing it. The first song that yields no bytes stops the loop,
  // leaving the earlier ones in place.
  for (Plan& p : plans) {
    std::vector<uint8_t> bytes = WriteXm(p.song);
    if (bytes.empty()) return false;
    out->push_back({p.file, bytes});
  }
  return true;
}
