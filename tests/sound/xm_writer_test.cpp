// The XM writer, read back by libxmp: what was written is what the player sees.
#include "assets/xm_writer.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include <memory>

namespace {

// Turns songs into XM bytes with WriteXm and loads them into libxmp, so that an independent player
// judges the format. Context owns the libxmp context for one test and releases the module before
// freeing it; the module data reached through xmp_module_info belongs to that context and is read
// only while it lives. Songs that break a limit must instead come back from WriteXm as an empty
// vector.
struct Context {
  Context() : c(xmp_create_context()) {}
  ~Context() {
    xmp_release_module(c);
    xmp_free_context(c);
  }
  xmp_context c;
};

// Serves both as the song read back field by field and as the valid base that the refusal cases
// spoil.
XmSong TwoInstrumentSong() {
  XmSong song;
  song.name = "writer test";
  song.channels = 3;
  song.restartPosition = 2;
  song.ticksPerRow = 4;
  song.bpm = 140;
  XmPattern a(8, 3);
  a.At(0, 0) = XmCell{49, 1, 0x30, 0x0C, 0x20};  // C-4, instrument 1, volume 32, set volume
  a.At(1, 2) = XmCell{61, 2, 0, 0, 0};
  a.At(7, 1) = XmCell{97, 0, 0, 0, 0};  // key off
  XmPattern b(64, 3);
  // The last row and last channel of the pattern, so a cell lost at the end would be noticed.
  b.At(63, 2) = XmCell{0, 0, 0, 0x0F, 0x03};  // speed 3
  song.patterns = {a, b};
  song.orders = {0, 1, 1, 0};

  XmInstrument eight;
  eight.name = "eight";
  // XM stores samples as differences, and these steps overflow a signed byte: from -20 to 127 is
  // 147, which wraps to -109, and from 127 to -128 is -255, which wraps to 1. Decoding must wrap
  // the same way.
  eight.sample.frames = {0, 10, -20, 127, -128, 5};
  eight.sample.loop = XmLoop::kForward;
  eight.sample.loopStart = 1;
  eight.sample.loopLength = 4;
  XmInstrument sixteen;
  sixteen.name = "sixteen";
  sixteen.sample.sixteenBit = true;
  // The same at 16 bits: from -32768 to 32767 is 65535, stored as -1.
  sixteen.sample.frames = {0, 1000, -32768, 32767, -5, 12};
  sixteen.sample.loop = XmLoop::kPingPong;
  sixteen.sample.loopStart = 2;
  sixteen.sample.loopLength = 3;
  sixteen.sample.volume = 40;
  song.instruments = {eight, sixteen};
  return song;
}

TEST(XmWriterTest, LibxmpReadsBackTheSongAsWritten) {
  const XmSong song = TwoInstrumentSong();
  const std::vector<uint8_t> bytes = WriteXm(song);
  ASSERT_FALSE(bytes.empty());
  Context ctx;
  ASSERT_EQ(xmp_load_module_from_memory(ctx.c, bytes.data(), static_cast<long>(bytes.size())), 0);
  xmp_module_info info;
  xmp_get_module_info(ctx.c, &info);
  const xmp_module& m = *info.mod;
  EXPECT_STREQ(m.name, "writer test");
  EXPECT_EQ(m.chn, 3);
  EXPECT_GE(m.pat, 2);  // libxmp may add a blank pattern of its own
  EXPECT_EQ(m.len, 4);
  EXPECT_EQ(m.rst, 2);
  EXPECT_EQ(m.spd, 4);
  EXPECT_EQ(m.bpm, 140);
  EXPECT_EQ(m.ins, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.xxo[i], song.orders[static_cast<size_t>(i)]);
  EXPECT_EQ(m.xxp[0]->rows, 8);
  EXPECT_EQ(m.xxp[1]->rows, 64);

  // Cells: libxmp counts notes an octave higher than XM and keeps key off as its own code.
  const xmp_event& c0 = m.xxt[m.xxp[0]->index[0]]->event[0];
  EXPECT_EQ(c0.note, 49 + 12);
  EXPECT_EQ(c0.ins, 1);
  EXPECT_EQ(c0.vol, 0x30 - 0x10 + 1);  // libxmp stores volume + 1
  EXPECT_EQ(c0.fxt, 0x0C);
  EXPECT_EQ(c0.fxp, 0x20);
  // libxmp keeps each channel of a pattern as a track: index[channel] gives the track's number,
  // and its events are counted by row. This is row 1 of channel 2.
  EXPECT_EQ(m.xxt[m.xxp[0]->index[2]]->event[1].note, 61 + 12);
  EXPECT_EQ(m.xxt[m.xxp[0]->index[1]]->event[7].note, XMP_KEY_OFF);
  EXPECT_EQ(m.xxt[m.xxp[1]->index[2]]->event[63].fxp, 3);

  // Samples, decoded from their differences. libxmp rewrites the frames past a loop's end
  // in its own copy (for interpolation), so only the frames up to the loop end compare.
  ASSERT_EQ(m.smp, 2);
  // The sample is found through the instrument's first sub-instrument, which holds its number.
  const xmp_sample& s8 = m.xxs[m.xxi[0].sub[0].sid];
  EXPECT_EQ(s8.len, 6);
  EXPECT_EQ(s8.lps, 1);
  // The end is exclusive: start 1 plus length 4. It also bounds the comparison of frames below.
  EXPECT_EQ(s8.lpe, 5);
  EXPECT_TRUE(s8.flg & XMP_SAMPLE_LOOP);
  EXPECT_FALSE(s8.flg & XMP_SAMPLE_16BIT);
  const auto* d8 = reinterpret_cast<const int8_t*>(s8.data);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(d8[i], song.instruments[0].sample.frames[i]) << i;

  const xmp_sample& s16 = m.xxs[m.xxi[1].sub[0].sid];
  EXPECT_EQ(s16.len, 6);  // frames, not bytes
  EXPECT_EQ(s16.lps, 2);
  EXPECT_EQ(s16.lpe, 5);
  EXPECT_TRUE(s16.flg & XMP_SAMPLE_16BIT);
  EXPECT_TRUE(s16.flg & XMP_SAMPLE_LOOP_BIDIR);
  EXPECT_EQ(m.xxi[1].sub[0].vol, 40);
  const auto* d16 = reinterpret_cast<const int16_t*>(s16.data);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(d16[i], song.instruments[1].sample.frames[i]) << i;
}

TEST(XmWriterTest, InstrumentWithoutSampleAndAnEmptyCellPattern) {
  XmSong song;
  song.channels = 1;
  // A single row and channel with no cell filled in.
  song.patterns.emplace_back(1, 1);
  song.orders = {0};
  XmInstrument none;
  none.hasSample = false;
  song.instruments = {none};
  const std::vector<uint8_t> bytes = WriteXm(song);
  ASSERT_FALSE(bytes.empty());
  Context ctx;
  ASSERT_EQ(xmp_load_module_from_memory(ctx.c, bytes.data(), static_cast<long>(bytes.size())), 0);
  xmp_module_info info;
  xmp_get_module_info(ctx.c, &info);
  EXPECT_EQ(info.mod->ins, 1);
  // The instrument itself is kept and counted, but with no samples under it.
  EXPECT_EQ(info.mod->xxi[0].nsm, 0);
}

TEST(XmWriterTest, RefusesSongsTheFormatCannotHold) {
  struct Case {
    const char* name;
    void (*spoil)(XmSong&);
  } cases[] = {
      {"no orders", [](XmSong& s) { s.orders.clear(); }},
      {"order names a missing pattern", [](XmSong& s) { s.orders.push_back(7); }},
      {"33 channels", [](XmSong& s) { s.channels = 33; }},
      {"pattern of 0 rows", [](XmSong& s) { s.patterns[0] = XmPattern(0, s.channels); }},
      {"pattern of 257 rows", [](XmSong& s) { s.patterns[0] = XmPattern(257, s.channels); }},
      {"pattern of another width", [](XmSong& s) { s.patterns[0] = XmPattern(4, 2); }},
      {"loop past the sample", [](XmSong& s) { s.instruments[0].sample.loopLength = 6; }},
      {"empty loop", [](XmSong& s) { s.instruments[0].sample.loopLength = 0; }},
  };
  // The unspoiled song must be accepted first; otherwise the refusals below would prove nothing
  // about the changes.
  ASSERT_FALSE(WriteXm(TwoInstrumentSong()).empty());
  for (const Case& c : cases) {
    // Built anew for each case, so one change never carries over into the next. The long loop, for
    // instance, starts at 1 and runs 6 frames, ending at 7 in a sample of 6.
    XmSong song = TwoInstrumentSong();
    c.spoil(song);
    EXPECT_TRUE(WriteXm(song).empty()) << c.name;
  }
}

}  // namespace
