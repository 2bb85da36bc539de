// The sound kit on libxmp: set-up defaults, the memory file, loading, and the playback
// position of the silent device on a machine whose clock the test moves.
#include "platform/ims.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "sound_kit.h"
#include "test_songs.h"

namespace {

// Checks the kit from its data up: the layout of SoundSetup, reads from an mbinfile, then songs
// built by RowSongBytes, loaded and played. The ImsTest cases run the silent device on the
// fixture's machine, so a position depends on how far the test has moved the clock, and Pos builds
// the value to compare it with. A song needs ImsLoadModule, ImsLoadSamples and ImsPlay in that
// order, and some cases refuse or leave out a step. The last two cases do without the fixture and
// look after the kit's state themselves.
TEST(SoundSetupTest, DefaultsAreTheKitsTableInItsOrder) {
  SoundSetup s;
  // A field that ImsFillDefaults skipped would keep 0x55555555, which matches none of the expected
  // values.
  std::memset(&s, 0x55, sizeof s);
  ImsFillDefaults(&s);
  const int32_t expected[13] = {0, 1, 44100, 1, 1, 1, 100, 100, 0, 0, 0, 8192, 0};
  int32_t actual[13];
  // Relies on SoundSetup being exactly 13 fields of 32 bits, 52 bytes; a new field needs both
  // arrays to grow with it.
  std::memcpy(actual, &s, sizeof s);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(actual[i], expected[i]) << "field " << i;
  // Ties names to the table: byte 8 is entry 2, the 44100, and byte 48 is entry 12, the last.
  EXPECT_EQ(offsetof(SoundSetup, rate), 8u);
  EXPECT_EQ(offsetof(SoundSetup, bufferMargin), 48u);
}

TEST(MemoryFileTest, ReadsWithinItsLengthAndLeavesTheBytesAlone) {
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  mbinfile f;
  EXPECT_EQ(f.Open(bytes, 4), 1);
  EXPECT_EQ(f.Length(), 4);
  // Map gives back the caller's own pointer, not a copy, so the bytes have to outlive their use
  // through the file.
  EXPECT_EQ(f.Map(), bytes);
  uint8_t out[8] = {};
  EXPECT_EQ(f.Read(out, 3), 3);
  // Asks for 8 with only 5 places left in out, which is fine because the read is cut to the 1 byte
  // remaining; out[4] still being 0 shows that nothing more was written.
  EXPECT_EQ(f.Read(out + 3, 8), 1);  // only what is left of the 4 bytes
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(f.Read(out, 1), 0);
  // A seek beyond either end stops at that end, and the result is the position reached.
  EXPECT_EQ(f.Seek(-5), 0);
  EXPECT_EQ(f.Seek(100), 4);
  f.Close();
  EXPECT_EQ(f.Read(out, 1), 0);
  EXPECT_EQ(bytes[0], 1);
}

class ImsTest : public SoundKitTest {
 protected:
  void SetUp() override {
    StartKit();
    ASSERT_EQ(status, ImsInitStatus::kRunning);
    ASSERT_TRUE(ImsIsSilent());
  }
  // Takes a time on the clock, not a wait. It must not lie before the present: the unsigned
  // subtraction would wrap to a huge step forward.
  uint32_t PositionAt(uint32_t ms) {
    pc.AdvanceClock(ms - pc.Milliseconds());
    return ImsGetPosition();
  }
};

// Packs a position as the kit reports it: tick in the low 8 bits, row in the next 8, order above.
// Row and tick must stay below 256 or they spill into the field above; Pos(1, 3, 3) is 0x010303.
uint32_t Pos(int order, int row, int tick) {
  return static_cast<uint32_t>(order) << 16 | static_cast<uint32_t>(row) << 8 |
         static_cast<uint32_t>(tick);
}

TEST_F(ImsTest, PositionFollowsTheClockThroughRowsOrdersAndTheRestartPoint) {
  // 6 ticks a row at 125 BPM: 20 ms a tick, 120 ms a row, 480 ms a pattern of 4 rows.
  pc.AdvanceClock(1000);  // the song need not start at time 0
  // With the restart at order 1, order 0 is heard once: the song reaches its end at 960 ms and
  // from then on repeats order 1 every 480 ms.
  Play(RowSongBytes(2, 4, 6, 125, /*restart=*/1));
  struct Case {
    const char* name;
    uint32_t ms;
    uint32_t position;
  } cases[] = {
      {"start", 0, Pos(0, 0, 0)},
      {"end of first tick", 19, Pos(0, 0, 0)},
      {"second tick", 20, Pos(0, 0, 1)},
      {"last tick of row 0", 119, Pos(0, 0, 5)},
      {"row 1", 120, Pos(0, 1, 0)},
      {"row 2 tick 3", 300, Pos(0, 2, 3)},
      {"last tick of order 0", 479, Pos(0, 3, 5)},
      {"order 1", 480, Pos(1, 0, 0)},
      {"order 1 row 3", 900, Pos(1, 3, 3)},
      {"back at the restart order", 960, Pos(1, 0, 0)},
      {"and again", 1440, Pos(1, 0, 0)},
      {"row 2 of the third pass", 1440 + 240, Pos(1, 2, 0)},
  };
  // The clock only moves forward, so the cases must stay in rising order of time. At 900 ms, 420
  // ms into order 1, three rows take 360 and the other 60 make tick 3.
  for (const Case& c : cases) EXPECT_EQ(PositionAt(1000 + c.ms), c.position) << c.name;
}

TEST_F(ImsTest, RowLengthFollowsTempoAndBpm) {
  struct Case {
    int ticks;
    int bpm;
    double rowMs;
  } cases[] = {{6, 125, 120.0}, {3, 125, 60.0}, {6, 150, 100.0},
               {2, 250, 20.0},  {8, 64, 312.5}, {1, 32, 78.125}};
  // A tick lasts 2500 / BPM ms, so 8 ticks at 64 BPM make 8 * 39.0625 = 312.5 ms a row.
  for (const Case& c : cases) {
    ImsFreeModule(module);
    Play(RowSongBytes(1, 32, c.ticks, c.bpm));
    const uint32_t t0 = pc.Milliseconds();
    const double tickMs = c.rowMs / c.ticks;
    for (int row = 0; row < 8; ++row) {
      // The middle of each row's first tick.
      const uint32_t p = PositionAt(t0 + static_cast<uint32_t>(row * c.rowMs + tickMs / 2));
      EXPECT_EQ(p, Pos(0, row, 0)) << c.ticks << " ticks at " << c.bpm << " BPM, row " << row;
    }
    pc.AdvanceClock(1000);
  }
}

TEST_F(ImsTest, WithoutLoopingTheSongStopsAtItsEnd) {
  Play(RowSongBytes(1, 4, 6, 125));
  ImsSetLooping(0);
  // The song is 480 ms long; 470 ms falls in row 3, which began at 360, and 110 / 20 gives tick 5,
  // the last.
  EXPECT_EQ(PositionAt(pc.Milliseconds() + 470), Pos(0, 3, 5));
  // Past the end nothing more is mixed: the position stays on the last tick heard.
  EXPECT_EQ(PositionAt(pc.Milliseconds() + 2000), Pos(0, 3, 5));
}

TEST_F(ImsTest, StoppedSongReportsNoPositionAndStartsAgainFromItsBeginning) {
  Play(RowSongBytes(2, 4, 6, 125));
  EXPECT_EQ(PositionAt(pc.Milliseconds() + 250), Pos(0, 2, 0));
  ImsStop();
  // 0 is also Pos(0, 0, 0), so the position alone cannot tell a stopped song from one that has
  // just begun.
  EXPECT_EQ(ImsGetPosition(), 0u);
  ImsFreeModule(module);
  Play(song);
  EXPECT_EQ(ImsGetPosition(), 0u);
  // 130 ms after the second start is row 1; time carried over from the first run would give a
  // later row.
  EXPECT_EQ(PositionAt(pc.Milliseconds() + 130), Pos(0, 1, 0));
}

TEST_F(ImsTest, LoadRefusesWhatIsNotAReadableXmSong) {
  const std::vector<uint8_t> good = RowSongBytes(1, 4, 6, 125);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 200);
  std::vector<uint8_t> wrongMagic = good;
  // Only the case of the first letter changes, so the signature has to be compared exactly.
  wrongMagic[0] = 'e';
  const std::string text = "This is a text file, not a song.";
  struct Case {
    const char* name;
    const void* data;
    size_t size;
  } cases[] = {
      {"empty", good.data(), 0},
      {"a text", text.data(), text.size()},
      {"the signature alone", good.data(), 17},
      {"cut inside the header", truncated.data(), 60},
      {"cut inside the patterns", truncated.data(), truncated.size()},
      {"another signature", wrongMagic.data(), wrongMagic.size()},
  };
  // All cases share one module, so a refused load must leave it empty each time for the next
  // checks to hold.
  for (const Case& c : cases) {
    // An exact-size copy, so a read past the end is a fault the sanitizers see.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(c.data),
                               static_cast<const uint8_t*>(c.data) + c.size);
    mbinfile file;
    file.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // ImsLoadModule returns 0 for success, the opposite of ImsLoadSamples and ImsPlay, where 0 is
    // a refusal.
    EXPECT_NE(ImsLoadModule(module, file), 0) << c.name;
    EXPECT_FALSE(module.Loaded()) << c.name;
    EXPECT_EQ(ImsLoadSamples(module), 0) << c.name;
    EXPECT_EQ(ImsPlay(module), 0) << c.name;
  }
  mbinfile file;
  file.Open(good.data(), static_cast<uint32_t>(good.size()));
  // The same module still takes a good song after six refusals.
  EXPECT_EQ(ImsLoadModule(module, file), 0);
}

TEST_F(ImsTest, StopAndFreeOfNothingAreHarmless) {
  ImsStop();
  ImsFreeModule(module);
  ImsFreeModule(module);
  EXPECT_EQ(ImsGetPosition(), 0u);
  // Loaded but never started.
  const std::vector<uint8_t> xm = RowSongBytes(1, 4, 6, 125);
  mbinfile file;
  file.Open(xm.data(), static_cast<uint32_t>(xm.size()));
  ASSERT_EQ(ImsLoadModule(module, file), 0);
  // The samples were not prepared and nothing plays, yet stopping and freeing must still work and
  // leave the module unloaded.
  ImsStop();
  ImsFreeModule(module);
  EXPECT_FALSE(module.Loaded());
}

TEST(ImsWithoutDeviceTest, SamplesCannotBePreparedBeforeInitialisation) {
  // The kit's state is shared by the whole process, so this holds only if every earlier test
  // closed it.
  ASSERT_FALSE(ImsIsInitialised());
  const std::vector<uint8_t> xm = RowSongBytes(1, 4, 6, 125);
  ImsModule module;
  mbinfile file;
  file.Open(xm.data(), static_cast<uint32_t>(xm.size()));
  // Parsing a song needs no device; only the steps after it do.
  ASSERT_EQ(ImsLoadModule(module, file), 0);
  EXPECT_EQ(ImsLoadSamples(module), 0);
  EXPECT_EQ(ImsPlay(module), 0);
  EXPECT_EQ(ImsGetPosition(), 0u);
  ImsClose();
}

TEST(ImsOptionsTest, NoSoundAndNoAudioRunTheSilentDevice) {
  for (int variant = 0; variant < 2; ++variant) {
    Machine pc;
    SoundSetup setup;
    ImsFillDefaults(&setup);
    ImsOptions options;
    options.machine = &pc;
    options.interactive = true;  // no screen all the same
    if (variant == 0) setup.noSound = 1;
    if (variant == 1) options.noAudio = true;
    // Starts at a failure value, so the check below proves that ImsInit wrote the status.
    ImsInitStatus status = ImsInitStatus::kDeviceFailed;
    EXPECT_EQ(ImsInit(&setup, options, &status), 1) << variant;
    EXPECT_EQ(status, ImsInitStatus::kRunning);
    EXPECT_TRUE(ImsIsSilent());
    // Closes before pc goes out of scope, as the kit was given its address, and lets the second
    // variant begin from a closed kit.
    ImsClose();
    EXPECT_FALSE(ImsIsInitialised());
  }
}

}  // namespace
