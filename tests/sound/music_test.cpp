// PlayMusic's states with real XM songs as loose files, the silent device on a clock the
// test moves, and the start-up's draw of the first song.
#include "app/music.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/random.h"
#include "platform/ims.h"
#include "resource/resource.h"
#include "sound_kit.h"
#include "test_songs.h"

namespace {

namespace fs = std::filesystem;

class MusicTest : public SoundKitTest {
 protected:
  void SetUp() override {
    folder = fs::path(VKMAG_BINARY_DIR) / "test-output" / ("music-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    Put("a.xm", RowSongBytes(2, 4, 6, 125));  // 120 ms a row
    Put("b.xm", RowSongBytes(2, 8, 3, 125));  // 60 ms a row
    Put("Silence", RowSongBytes(1, 16, 6, 125));
    Put("twelve_ch.xm", RowSongBytes(1, 16, 6, 125));
    const std::string text = "Not a song at all, just some words.";
    Put("bad.xm", std::vector<uint8_t>(text.begin(), text.end()));
    for (const char* name : kSongTable) Put(name, RowSongBytes(1, 16, 6, 125));

    resources.SetFolder(folder.string());
    ASSERT_EQ(resources.Open(nullptr), 1);
    StartKit();
  }
  void TearDown() override {
    ResetMusic();
    // A song that failed to load keeps its entry referenced; give those back so the cache
    // can let go of them.
    while (References("bad.xm") > 0) resources.Release("bad.xm");
    SoundKitTest::TearDown();
    resources.Close();
    fs::remove_all(folder);
  }
  void Put(const char* name, const std::vector<uint8_t>& bytes) {
    ASSERT_FALSE(bytes.empty());
    std::ofstream f(folder / "data" / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  int Row() { return PosRow(MusicPosition()); }
  void Wait(uint32_t ms) { pc.AdvanceClock(ms); }
  int References(const char* name) {
    for (const CacheNode* n = resources.CacheHead(); n; n = n->next) {
      if (ResourceNamesMatch(n->name, name)) return n->referenceCount;
    }
    return 0;
  }

  fs::path folder;
  CResource resources;
};

TEST_F(MusicTest, StartsSilentAndSilenceWhileSilentDoesNothing) {
  EXPECT_STREQ(CurrentSong(), "silence");
  PlayMusic("silence", resources);
  EXPECT_STREQ(CurrentSong(), "silence");
  EXPECT_FALSE(MusicModuleLoaded());
  Wait(500);
  EXPECT_EQ(MusicPosition(), 0u);
}

TEST_F(MusicTest, SongPlaysInTimeLoopsAndIsReleasedFromTheCache) {
  PlayMusic("a.xm", resources);
  EXPECT_STREQ(CurrentSong(), "a.xm");
  EXPECT_TRUE(MusicModuleLoaded());
  EXPECT_EQ(References("a.xm"), 0);
  EXPECT_EQ(MusicPosition(), 0u);
  Wait(130);
  EXPECT_EQ(Row(), 1);
  Wait(480);  // order 1, row 1
  EXPECT_EQ(MusicPosition() >> 16, 1u);
  EXPECT_EQ(Row(), 1);
  Wait(480);  // past the end: looping, back in order 0
  EXPECT_EQ(MusicPosition() >> 16, 0u);
  EXPECT_EQ(Row(), 1);
}

TEST_F(MusicTest, TheSameSongAgainStartsFromItsBeginning) {
  PlayMusic("a.xm", resources);
  Wait(250);
  EXPECT_EQ(Row(), 2);
  PlayMusic("a.xm", resources);
  EXPECT_EQ(MusicPosition(), 0u);
  Wait(130);
  EXPECT_EQ(Row(), 1);
}

TEST_F(MusicTest, OnlyTheExactLowerCaseSilenceMeansNoSong) {
  for (const char* name : {"Silence", "SILENCE", "silencE"}) {
    SCOPED_TRACE(name);
    PlayMusic(name, resources);  // found as the entry "Silence"; names ignore case there
    EXPECT_STREQ(CurrentSong(), name);
    EXPECT_TRUE(MusicModuleLoaded());
    Wait(250);
    EXPECT_EQ(Row(), 2);
  }
  PlayMusic("silence", resources);
  EXPECT_FALSE(MusicModuleLoaded());
  Wait(250);
  EXPECT_EQ(MusicPosition(), 0u);
}

TEST_F(MusicTest, ALinkSwitchesStraightToAnotherSong) {
  PlayMusic("a.xm", resources);
  Wait(300);
  EXPECT_EQ(Row(), 2);
  PlayMusic("b.xm", resources);
  EXPECT_STREQ(CurrentSong(), "b.xm");
  EXPECT_EQ(MusicPosition(), 0u);
  Wait(70);  // b.xm: 60 ms a row
  EXPECT_EQ(Row(), 1);
}

TEST_F(MusicTest, ASongThatIsNotAnXmLeavesSilenceAndKeepsItsName) {
  PlayMusic("a.xm", resources);
  Wait(250);
  PlayMusic("bad.xm", resources);
  EXPECT_STREQ(CurrentSong(), "bad.xm");
  EXPECT_FALSE(MusicModuleLoaded());
  Wait(250);
  EXPECT_EQ(MusicPosition(), 0u);
  // The failed entry is never released: each failed request keeps one more reference.
  EXPECT_EQ(References("bad.xm"), 1);
  PlayMusic("bad.xm", resources);
  EXPECT_EQ(References("bad.xm"), 2);
  // From the failed state a new song plays as usual.
  PlayMusic("b.xm", resources);
  EXPECT_TRUE(MusicModuleLoaded());
  Wait(70);
  EXPECT_EQ(Row(), 1);
  PlayMusic("bad.xm", resources);
  PlayMusic("silence", resources);
  EXPECT_STREQ(CurrentSong(), "silence");
  EXPECT_FALSE(MusicModuleLoaded());
}

TEST_F(MusicTest, AfterAFailedStartSilenceStillStopsAndFrees) {
  // With the device closed the song loads but its samples cannot be prepared: the module
  // holds a song that does not play.
  ImsClose();
  PlayMusic("a.xm", resources);
  EXPECT_STREQ(CurrentSong(), "a.xm");
  EXPECT_TRUE(MusicModuleLoaded());
  EXPECT_EQ(References("a.xm"), 0);
  EXPECT_EQ(MusicPosition(), 0u);
  PlayMusic("silence", resources);
  EXPECT_FALSE(MusicModuleLoaded());
  StartKit();
  PlayMusic("a.xm", resources);
  Wait(130);
  EXPECT_EQ(Row(), 1);
}

TEST_F(MusicTest, NamesKeepTwelveCharacters) {
  PlayMusic("twelve_ch.xm", resources);
  EXPECT_STREQ(CurrentSong(), "twelve_ch.xm");
  EXPECT_TRUE(MusicModuleLoaded());
}

// The generator by its definition, apart from the program's class.
struct ReferenceDraws {
  uint32_t state = 1;
  int last = -1;
  void Draw(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      state = state * 1103515245u + 12345u;
      last = static_cast<int>((state >> 16) & 0x7FFF);
    }
  }
};

TEST_F(MusicTest, FirstSongIsTheLastOfAsManyDrawsAsMilliseconds) {
  for (uint32_t n : {0u, 1u, 2u, 3u, 7u, 1000u, 12345u}) {
    SCOPED_TRACE(n);
    ResetMusic();
    Machine clock;
    clock.AdvanceClock(n);
    ProgramRandom rng;
    ReferenceDraws ref;
    ref.Draw(n);
    const int32_t expected = n == 0 ? 0 : ref.last % 4;
    int32_t songIndex = -1;
    ChooseFirstSong(clock, rng, resources, &songIndex);
    EXPECT_EQ(songIndex, expected);
    EXPECT_EQ(rng.State(), ref.state);
    EXPECT_STREQ(CurrentSong(), kSongTable[static_cast<size_t>(expected)]);
    EXPECT_TRUE(MusicModuleLoaded());
  }
  // The first draw from state 1 is 16838: song 2.
  ReferenceDraws one;
  one.Draw(1);
  EXPECT_EQ(one.last, 16838);
}

}  // namespace
