// The shelf in the reader, run headless as a user would drive it: covers cached by content
// hash, a magazine opened and left returns to the shelf exactly as it was, a search result
// opens its page; and the places kept for the window's runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/music.h"
#include "app/shelf_run.h"
#include "archive/archive_writer.h"
#include "platform/ims.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/vbe_card.h"
#include "run_reader.h"
#include "shelf/shelf.h"
#include "test_magazine.h"

namespace {

namespace fs = std::filesystem;

// The test magazine with the third page of its contents saying "Pears page".
MagazineFiles PearMagazine() {
  MagazineFiles m = StandardMagazine();
  Bytes& menu = m["mainmenu.vka"];
  const std::string from = "Third", to = "Pears";
  auto at = std::search(menu.begin(), menu.end(), from.begin(), from.end());
  EXPECT_NE(at, menu.end());
  std::copy(to.begin(), to.end(), at);
  return m;
}

class ShelfReader : public testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir("vkmag-shelf-run");
    WriteArchive(StandardMagazine(), root_ + "/shelf/a-plain");
    WriteArchive(PearMagazine(), root_ + "/shelf/b-pears");
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CACHE_HOME");
    fs::remove_all(root_);
  }
  std::string Shot(const std::string& name) const { return root_ + "/" + name + ".btm"; }
  ReaderRun Run(const std::string& folder, const std::string& script) {
    return RunReaderHeadless(folder, script, {"/nointro", "/noanim"});
  }
  Frame Read(const std::string& name) const {
    Frame f;
    EXPECT_TRUE(ReadBtmFrame(Shot(name), &f)) << name;
    return f;
  }
  std::string root_;
};

// Rows of the page, which differ between magazines and pages and hold no animation.
bool SamePage(const Frame& a, const Frame& b) {
  if (a.width != 640 || b.width != 640) return false;
  for (int y = 80; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

TEST_F(ShelfReader, OpensAMagazineAndComesBackToTheSameShelfOnLeaving) {
  const std::string shelf = root_ + "/shelf";
  // The first run makes the covers; they are then in the cache under each magazine's hash.
  ReaderRun cold = Run(shelf, "1 shot " + Shot("cold") + "\n");
  ASSERT_EQ(cold.status, 0) << cold.err;
  const ShelfScan scan = ScanShelf(shelf);
  for (const ShelfMagazine& m : scan.magazines)
    EXPECT_TRUE(fs::exists(root_ + "/cache/vkmag/covers/" + m.hash + ".btm")) << m.relative;

  ReaderRun run = Run(shelf, "3 shot " + Shot("shelf") +
                                 "\n"
                                 "5 key right\n"
                                 "6 key enter\n"
                                 "40 shot " +
                                 Shot("inside") +
                                 "\n"
                                 "50 key esc\n"
                                 "52 key esc\n"
                                 "120 key left\n"
                                 "130 shot " +
                                 Shot("back") + "\n");
  ASSERT_EQ(run.status, 0) << run.err;
  ReaderRun alone = Run(root_ + "/shelf/b-pears", "10 shot " + Shot("alone") + "\n");
  ASSERT_EQ(alone.status, 0) << alone.err;

  EXPECT_TRUE(SamePage(Read("inside"), Read("alone"))) << "the second magazine was opened";
  EXPECT_EQ(FirstDifference(Read("back"), Read("shelf")), "") << "back on the shelf as it was";
  EXPECT_EQ(FirstDifference(Read("shelf"), Read("cold")), "") << "cached covers draw the same";
  // The first cover is the cached picture, pixel for pixel, at its place in the grid.
  const Bytes cover = ReadFile(root_ + "/cache/vkmag/covers/" + scan.magazines[0].hash + ".btm");
  ASSERT_EQ(cover.size(), 4u + 2 * 128 * 96);
  const Frame shelfShot = Read("shelf");
  EXPECT_EQ(shelfShot.at(16, 56), cover[4] | (cover[5] << 8));
  EXPECT_EQ(shelfShot.at(16 + 127, 56 + 95),
            cover[cover.size() - 2] | (cover[cover.size() - 1] << 8));
}

TEST_F(ShelfReader, TypingSearchesThePagesAndEnterOpensThePageFound) {
  const std::string shelf = root_ + "/shelf";
  ReaderRun run = Run(shelf,
                      "2 key p\n3 key e\n4 key a\n5 key r\n"
                      "8 key enter\n"
                      "40 shot " +
                          Shot("found") + "\n");
  ASSERT_EQ(run.status, 0) << run.err;
  ReaderRun turned =
      Run(root_ + "/shelf/b-pears", "5 key right\n10 key right\n20 shot " + Shot("third") + "\n");
  ASSERT_EQ(turned.status, 0) << turned.err;
  EXPECT_TRUE(SamePage(Read("found"), Read("third")));
}

// A shelf of a good magazine and two damaged ones: one whose article, reached only by the
// main menu's first link, is a packed entry whose stream is corrupt, and one whose lens map
// is cut short, so it fails while it opens.
class DamagedShelf : public ShelfReader {
 protected:
  void SetUp() override {
    ShelfReader::SetUp();
    fs::remove_all(root_ + "/shelf/b-pears");
    std::vector<ArchiveInput> inputs;
    for (const auto& [name, bytes] : StandardMagazine())
      inputs.push_back({name, bytes, name == "article.vka" ? 1 : 0});
    std::vector<RawArchiveEntry> raw = PrepareArchiveEntries(inputs);
    for (RawArchiveEntry& e : raw)
      if (e.name == "article.vka")
        for (size_t i = e.stored.size() / 3; i < e.stored.size(); ++i) e.stored[i] = 0xFF;
    WriteFile(root_ + "/shelf/b-link/vk_nerol.dat", BuildRawArchive(raw));
    MagazineFiles cut = StandardMagazine();
    cut["glass.gry"].resize(1000);
    WriteArchive(cut, root_ + "/shelf/c-open");
  }
};

// The reader's one line for a fault: the line of standard error that names the entry.
std::string FaultLine(const std::string& err) {
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("vkmag: entry ", 0) == 0) return line;
  return "";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Whether two shots differ inside a rectangle.
bool DiffersIn(const Frame& a, const Frame& b, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (a.at(x, y) != b.at(x, y)) return true;
  return false;
}

// The largest sample of a 16-bit WAV between two moments (seconds).
int Loudest(const Bytes& wav, int rate, int channels, double from, double to) {
  const std::string data = "data";
  auto at = std::search(wav.begin(), wav.end(), data.begin(), data.end());
  if (at == wav.end()) return -1;
  const size_t start = static_cast<size_t>(at - wav.begin()) + 8;
  const size_t frames = (wav.size() - start) / (2 * channels);
  int loudest = 0;
  for (size_t f = static_cast<size_t>(from * rate); f < std::min(frames, size_t(to * rate)); ++f)
    for (int c = 0; c < channels; ++c) {
      const size_t i = start + 2 * (f * channels + c);
      loudest = std::max(loudest, std::abs(static_cast<int16_t>(wav[i] | (wav[i + 1] << 8))));
    }
  return loudest;
}

struct DamageRow {
  const char* name;
  const char* folder;
  int cell;               // its place on the shelf (left to right)
  const char* alone;      // the script that reaches the fault in the magazine alone
  const char* fromShelf;  // the keys (and clicks) on the shelf that reach it, before frame 60
  const char* entry;      // the entry the line names
  double songUntil;       // the magazine's song is heard up to here (seconds; 0 = none is)
};

const DamageRow kDamageRows[] = {
    {"EntryReachedByALink", "b-link", 1, "10 move 150 70\n11 click left\n",
     "5 key right\n6 key enter\n40 move 150 70\n41 click left\n", "article.vka", 0.6},
    {"EntryReadWhileOpening", "c-open", 2, "10 move 150 70\n",
     "5 key right\n6 key right\n7 key enter\n", "glass.gry", 0},
};

class DamagedShelfRows : public DamagedShelf, public testing::WithParamInterface<DamageRow> {};

// A fault inside a magazine opened from the shelf ends that magazine only: its line is the
// one the reader alone ends with, the shelf comes back marking it, and the good magazine
// then opens to the same frame, byte for byte, as when it is opened first: nothing of the
// ended run (the cache, the sound, the screen, the virtual PC) is left for the next.
TEST_P(DamagedShelfRows, EndsOnlyThatMagazineAndTheNextOpensAsIfFirst) {
  const DamageRow& row = GetParam();
  const std::string shelf = root_ + "/shelf";
  ReaderRun alone = Run(shelf + "/" + row.folder, row.alone);
  ASSERT_EQ(alone.status, 1) << alone.err;
  EXPECT_EQ(alone.out, "");
  const std::string line = FaultLine(alone.err);
  ASSERT_NE(line, "") << alone.err;
  EXPECT_NE(line.find(std::string("\"") + row.entry + "\""), std::string::npos) << line;

  // The shelf as it was, its choice on the damaged magazine's cell, and the good magazine
  // opened first.
  std::string rights, lefts;
  for (int i = 0; i < row.cell; ++i) {
    rights += std::to_string(3 + i) + " key right\n";
    lefts += std::to_string(20 + i) + " key left\n";
  }
  ReaderRun first = Run(shelf, rights + "10 shot " + Shot("shelf") + "\n" + lefts +
                                   "66 key enter\n101 shot " + Shot("first") + "\n");
  ASSERT_EQ(first.status, 0) << first.err;
  ReaderRun run =
      Run(shelf, std::string(row.fromShelf) + "60 shot " + Shot("marked") +
                     "\n62 key left\n63 key left\n66 key enter\n101 shot " + Shot("after") + "\n");
  EXPECT_EQ(run.status, 1) << "the shelf says a magazine failed\n" << run.err;
  EXPECT_EQ(Count(run.err, line), 1u) << run.err;
  EXPECT_EQ(run.out, "Thank you for reading.\r\n") << "only the good magazine's closing text";

  EXPECT_EQ(FirstDifference(Read("after"), Read("first")), "")
      << "the good magazine after the damaged one";
  // Back on the shelf: its heading as before, the damaged magazine's cell and the footer
  // say what happened, the other cells are as they were.
  const Frame marked = Read("marked"), before = Read("shelf");
  const int cellLeft = row.cell * 160;
  EXPECT_FALSE(DiffersIn(marked, before, 0, 0, 640, 46)) << "the shelf's heading";
  EXPECT_TRUE(DiffersIn(marked, before, cellLeft, 52 + 100, cellLeft + 160, 52 + 128))
      << "the magazine's cell marks it";
  EXPECT_FALSE(DiffersIn(marked, before, 0, 52, 160, 52 + 128)) << "the good magazine's cell";
  EXPECT_TRUE(DiffersIn(marked, before, 0, 436, 640, 460)) << "the footer's line";

  // The magazine's song stops with it: the shelf after the fault is silent.
  const std::string sound = root_ + "/shelf.wav";
  ReaderRun heard = RunReaderHeadless(shelf, std::string(row.fromShelf) + "100 hold\n",
                                      {"/nointro", "/noanim", "--record-audio", sound});
  ASSERT_EQ(heard.status, 1) << heard.err;
  const Bytes wav = ReadFile(sound);
  if (row.songUntil > 0) {
    EXPECT_GT(Loudest(wav, 44100, 2, 0.2, row.songUntil), 1000) << "the song was heard";
  }
  EXPECT_EQ(Loudest(wav, 44100, 2, 0.8, 1.6), 0) << "the song goes on on the shelf";
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedShelfRows, testing::ValuesIn(kDamageRows),
                         [](const testing::TestParamInfo<DamageRow>& row) {
                           return std::string(row.param.name);
                         });

// In-process, on the virtual PC a shelf keeps for all its magazines: a run ended by a fault
// (while the intro's song plays, or while the main screen is built) hands back its line and
// leaves the sound kit closed, no song loaded, the display in text mode, no DOS block and
// no emergency step behind.
TEST_F(DamagedShelf, ARunEndedByAFaultLeavesTheVirtualPcAsItFoundIt) {
  MagazineFiles intro = StandardMagazine();
  intro["cov05.btm"].resize(10);
  WriteArchive(intro, root_ + "/shelf/d-intro");
  struct Case {
    const char* folder;
    int introOn;
    const char* entry;
  };
  for (const Case& c : {Case{"d-intro", 1, "cov05.btm"}, Case{"c-open", 0, "glass.gry"}}) {
    SCOPED_TRACE(c.folder);
    Machine pc;
    VbeCard card(pc, VbeSettings{});
    MouseDriver mouse(pc, true);
    CommandLine options;
    options.dir = root_ + "/shelf/" + c.folder;
    options.introOn = c.introOn;
    options.animOn = 0;
    SoundOptions sound;
    sound.headless = true;
    RunFault fault;
    EXPECT_EQ(RunViewer(pc, options, sound, {}, &fault), 1);
    EXPECT_EQ(fault.entry, c.entry);
    EXPECT_EQ(fault.line.rfind(std::string("vkmag: entry \"") + c.entry + "\" ", 0), 0u)
        << fault.line;
    EXPECT_FALSE(ImsIsInitialised());
    EXPECT_FALSE(MusicModuleLoaded());
    EXPECT_STREQ(CurrentSong(), "silence");
    EXPECT_FALSE(card.InGraphicsMode());
    EXPECT_EQ(pc.OpenDosBlocks(), 0);
    EXPECT_EQ(pc.EmergencySteps(), 0u);
  }
}

TEST(ReadingPlaces, AWindowRunWritesWhereItWasLeftAndTheNextOneOpensThere) {
  const std::string dir = MakeTempDir("vkmag-places");
  const PlaceStore store{dir + "/vkmag.ini", true};
  const std::string hash = "0123456789abcdef";
  ResumePlace storage;
  ReadingPlaces first = PlacesFor(store, hash, Resume::kOpen, &storage);
  EXPECT_EQ(first.openAt, nullptr) << "never read before";
  ASSERT_TRUE(first.leftAt);
  first.leftAt(ResumePlace{"article.vka", 2, {{"mainmenu.vka", 1}}});

  ReadingPlaces again = PlacesFor(store, hash, Resume::kOpen, &storage);
  ASSERT_NE(again.openAt, nullptr);
  EXPECT_EQ(again.openAt->document, "article.vka");
  EXPECT_EQ(again.openAt->page, 2);
  EXPECT_EQ(again.openAt->history.size(), 1u);

  ReadingPlaces offered = PlacesFor(store, hash, Resume::kOffer, &storage);
  EXPECT_EQ(offered.openAt, nullptr) << "a magazine named on the command line";
  ASSERT_NE(offered.offered, nullptr);
  EXPECT_EQ(offered.offered->document, "article.vka");
  ReadingPlaces never = PlacesFor(store, hash, Resume::kNever, &storage);
  EXPECT_EQ(never.openAt, nullptr) << "--no-resume";
  EXPECT_EQ(never.offered, nullptr);
  const PlaceStore headless{dir + "/vkmag.ini", false};
  ReadingPlaces none = PlacesFor(headless, hash, Resume::kOpen, &storage);
  EXPECT_EQ(none.openAt, nullptr);
  EXPECT_FALSE(none.leftAt);
  fs::remove_all(dir);
}

}  // namespace
