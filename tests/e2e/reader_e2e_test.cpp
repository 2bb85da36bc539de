// End-to-end runs of the real reader binary, headless, on magazines built by the tests.
// Expected frames come from the magazine's own pictures composed back to front.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "assets/xm_writer.h"
#include "pages/docview.h"
#include "resource/resource.h"
#include "run_reader.h"
#include "test_magazine.h"
#include "test_songs.h"

namespace {

namespace fs = std::filesystem;

// One picture and the place of its top left corner on the frame. The bytes are borrowed, so
// whatever owns them must live until Compose has returned. With keyed set, zero pixels let the
// layer beneath show through; without it they are drawn as black.
struct Layer {
  const uint8_t* picture;
  int x, y;
  bool keyed;
};

// A plain back-to-front composition of whole pictures onto a 640x480 frame.
Frame Compose(const std::vector<Layer>& layers) {
  Frame f;
  f.width = 640;
  f.height = 480;
  f.pixels.assign(640 * 480, 0);
  // Layers are painted in the vector's order, so a later one covers an earlier one and the pointer
  // has to come last.
  for (const Layer& l : layers) {
    // A picture starts with its width and height as little-endian 16-bit words; its pixels follow
    // row by row, two bytes each. The bytes 0x80 0x02 give 0x80 | 0x02 << 8 = 640.
    int w = l.picture[0] | (l.picture[1] << 8), h = l.picture[2] | (l.picture[3] << 8);
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        int sx = l.x + px, sy = l.y + py;
        // Whatever falls outside the frame is dropped pixel by pixel, so a picture may hang over
        // any edge: one placed at x = 612 keeps at most 28 columns.
        if (sx < 0 || sy < 0 || sx >= 640 || sy >= 480) continue;
        const uint8_t* p = l.picture + 4 + 2 * (static_cast<size_t>(py) * w + px);
        uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        if (l.keyed && v == 0) continue;
        f.pixels[static_cast<size_t>(sy) * 640 + sx] = v;
      }
  }
  return f;
}

// Gives each test a temporary folder with the standard magazine packed in it. files_ holds the
// same entries in memory, and expected frames are composed from those, so a test that changes
// files_ must write the magazine again before it runs the reader.
class ReaderE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = StandardMagazine();
    dir_ = MakeTempDir("vkmag-e2e");
    WriteArchive(files_, dir_);
    // The shots lie inside dir_, so TearDown removes them with the magazine. The folder has to
    // exist before a run, because a shot into a missing folder is not written.
    shots_ = dir_ + "/shots";
    fs::create_directories(shots_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Scripts and Read both take their paths from here, which ties a shot to its frame number. A
  // second run in the same test overwrites the shots of the first.
  std::string Shot(int frame) const { return shots_ + "/f" + std::to_string(frame) + ".btm"; }
  std::string ShotLines(int first, int last) const {
    std::ostringstream s;
    for (int f = first; f <= last; ++f) s << f << " shot " << Shot(f) << "\n";
    return s.str();
  }
  Frame Read(int frame) const {
    Frame f;
    // An ASSERT cannot be used in a function that returns a value, so a missing shot is reported
    // here and the test goes on with whatever f holds.
    EXPECT_TRUE(ReadBtmFrame(Shot(frame), &f)) << "no shot of frame " << frame;
    return f;
  }
  const uint8_t* Pic(const std::string& name) const { return files_.at(name).data(); }

  // The main screen as the reader composes it after opening these pages in this order.
  Frame MainScreen(const std::vector<std::pair<std::string, int>>& opens, int pointerX,
                   int pointerY, const std::string& pointer,
                   const std::vector<std::string>& shown = {}) {
    // The page, title and page number are drawn by the reader's own CDocView, led through the same
    // pages as the run. The tests therefore check which page is shown and where each layer lies,
    // not the shapes of the letters.
    CResource res;
    res.SetFolder(dir_);
    EXPECT_EQ(res.Open("vk_nerol.dat"), 1);
    CDocView doc;
    doc.LoadFonts(res);
    for (const auto& [name, page] : opens) doc.Open(name.c_str(), page, 0);
    // The canvas pointers come from doc, which stays alive until Compose has copied the pixels in
    // the return statement. The three canvases are keyed so that the background shows around their
    // text.
    std::vector<Layer> layers = {{Pic("bgrnd.btm"), 0, 0, false},
                                 {doc.PageCanvas(), 0, 80, true},
                                 {doc.TitleCanvas(), 30, 410, true},
                                 {doc.PageNumberCanvas(), 588, 410, true}};
    const std::pair<const char*, int> highlights[6] = {{"help.btm", 23},  {"msx.btm", 102},
                                                       {"menu.btm", 181}, {"back.btm", 260},
                                                       {"anim.btm", 344}, {"exit.btm", 428}};
    // A highlight is added only when its name is in shown. A name that is not in the table adds no
    // layer and raises no error here.
    for (const auto& [name, x] : highlights)
      for (const std::string& s : shown)
        if (s == name) layers.push_back({Pic(name), x, 436, false});
    layers.push_back({Pic("a01.btm"), 524, 437, false});
    layers.push_back({Pic(pointer), pointerX, pointerY, true});
    return Compose(layers);
  }

  MagazineFiles files_;
  std::string dir_, shots_;
};

TEST_F(ReaderE2E, FirstMainScreenFrame) {
  // The script's only line belongs to frame 1, so the run closes in order once that frame is
  // presented, and the closing text is printed. With no move in the script the pointer stands at
  // (250, 250) as the left-half arrow.
  ReaderRun run = RunReaderHeadless(dir_, "1 shot " + Shot(1) + "\n", {"/nointro", "/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;
  Frame expected = MainScreen({{"mainmenu.vka", 1}}, 250, 250, "k_left.btm");
  EXPECT_EQ(FirstDifference(Read(1), expected), "");
  EXPECT_EQ(run.out, "Thank you for reading.\r\n") << "the closing text up to its zero byte";
}

TEST_F(ReaderE2E, ButtonHighlightShowsForExactlyOneFrame) {
  // The pointer is over the help button from frame 1 and the click comes at frame 2. That same
  // frame must already show both the opened help page and the lit button; frame 3 keeps the page
  // and loses the highlight.
  std::string script = "1 move 50 440\n2 click left\n" + ShotLines(1, 3);
  ReaderRun run = RunReaderHeadless(dir_, script, {"/nointro", "/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FirstDifference(Read(1), MainScreen({{"mainmenu.vka", 1}}, 50, 440, "k_normal.btm")),
            "");
  EXPECT_EQ(FirstDifference(Read(2), MainScreen({{"mainmenu.vka", 1}, {"help.vka", 1}}, 50, 440,
                                                "k_normal.btm", {"help.btm"})),
            "");
  EXPECT_EQ(FirstDifference(Read(3), MainScreen({{"mainmenu.vka", 1}, {"help.vka", 1}}, 50, 440,
                                                "k_normal.btm")),
            "");
}

TEST_F(ReaderE2E, FollowsALinkAndGoesBack) {
  // Link 0 of the main menu: (100, 60)-(300, 80) on screen, to article.vka page 1.
  std::string script =
      "1 move 150 70\n2 click left\n3 move 400 300\n4 click right\n" + ShotLines(2, 4);
  ReaderRun run = RunReaderHeadless(dir_, script, {"/nointro", "/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FirstDifference(Read(2), MainScreen({{"mainmenu.vka", 1}, {"article.vka", 1}}, 150, 70,
                                                "k_normal.btm")),
            "");
  EXPECT_EQ(FirstDifference(
                Read(4), MainScreen({{"mainmenu.vka", 1}, {"article.vka", 1}, {"mainmenu.vka", 1}},
                                    400, 300, "k_right.btm", {"back.btm"})),
            "");
}

TEST_F(ReaderE2E, TurnsPagesAndStopsAtBothEnds) {
  // Left half at page 1 stays; right half three times reaches page 3 and stays there.
  std::string script =
      "1 move 100 300\n2 click left\n4 move 500 300\n4 click left\n6 click left\n8 click left\n" +
      ShotLines(2, 2) + ShotLines(8, 8);
  ReaderRun run = RunReaderHeadless(dir_, script, {"/nointro", "/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FirstDifference(Read(2), MainScreen({{"mainmenu.vka", 1}}, 100, 300, "k_left.btm")),
            "");
  EXPECT_EQ(FirstDifference(
                Read(8), MainScreen({{"mainmenu.vka", 1}, {"mainmenu.vka", 2}, {"mainmenu.vka", 3}},
                                    500, 300, "k_right.btm")),
            "");
}

// A press and its release on the same frame (a tap between two passes) act once, exactly as
// a click does: two of them turn two pages.
TEST_F(ReaderE2E, DownAndUpOnOneFrameActAsAClick) {
  // Runs the reader once with the given press lines and returns frames 1 to 8. They are read into
  // memory before it returns, since the next run writes to the same paths.
  auto frames = [&](const std::string& presses) {
    ReaderRun run = RunReaderHeadless(dir_, "1 move 500 300\n" + presses + ShotLines(1, 8),
                                      {"/nointro", "/noanim"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Frame> shot;
    for (int f = 1; f <= 8; ++f) shot.push_back(Read(f));
    return shot;
  };
  std::vector<Frame> clicked = frames("2 click left\n5 click left\n");
  std::vector<Frame> tapped = frames("2 down left\n2 up left\n5 down left\n5 up left\n");
  for (int f = 0; f < 8; ++f)
    EXPECT_EQ(FirstDifference(tapped[f], clicked[f]), "") << "frame " << f + 1;
  // Equal runs alone would also result if both ignored their presses. This pins the outcome: the
  // presses at frames 2 and 5 lead from page 1 to page 3.
  EXPECT_EQ(
      FirstDifference(tapped[7],
                      MainScreen({{"mainmenu.vka", 1}, {"mainmenu.vka", 2}, {"mainmenu.vka", 3}},
                                 500, 300, "k_right.btm")),
      "");
}

// The exit highlight's pixel, inside the picture and away from the pointer.
bool ExitHighlightShown(const Frame& f, uint16_t colour) {
  // The highlight is drawn at (428, 436), so this looks at its pixel (12, 4). Callers pass the
  // colour of its pixel (0, 0), which works as long as the two are the same.
  return f.at(440, 440) == colour;
}

TEST_F(ReaderE2E, ExitButtonConfirmsFor39Frames) {
  // The picture's first pixel follows its four header bytes, low byte first.
  uint16_t exitColour = static_cast<uint16_t>(Pic("exit.btm")[4] | (Pic("exit.btm")[5] << 8));
  // Press exit at frame 2, wait until the highlight goes out, press again at 50 (a new
  // confirmation, no quit), then Esc at 52 quits.
  std::string script =
      "1 move 470 446\n2 click left\n50 click left\n52 key esc\n" + ShotLines(1, 52);
  ReaderRun run = RunReaderHeadless(dir_, script, {"/nointro", "/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(ExitHighlightShown(Read(1), exitColour));
  // The frame of the press counts as the first: 2 to 40 are 39 frames. From frame 41 the
  // confirmation has run out, so the press at frame 50 has to light it anew.
  for (int f = 2; f <= 40; ++f)
    EXPECT_TRUE(ExitHighlightShown(Read(f), exitColour)) << "frame " << f;
  for (int f = 41; f <= 49; ++f)
    EXPECT_FALSE(ExitHighlightShown(Read(f), exitColour)) << "frame " << f;
  EXPECT_TRUE(ExitHighlightShown(Read(50), exitColour));
  // Frame 52 quit: the end picture follows it.
  Frame end = Compose({{Pic("endcov.btm"), 0, 0, false}});
  EXPECT_EQ(run.out, "Thank you for reading.\r\n");
  (void)end;
}

TEST_F(ReaderE2E, EscConfirmsFor19Frames) {
  uint16_t exitColour = static_cast<uint16_t>(Pic("exit.btm")[4] | (Pic("exit.btm")[5] << 8));
  // Lines need not be in frame order: the shot of frame 32 stands before those of frames 1 to 31.
  // The pointer waits at (100, 300), far from the pixel that is tested.
  std::string script = "1 move 100 300\n2 key esc\n30 key esc\n31 key esc\n32 shot " + Shot(32) +
                       "\n" + ShotLines(1, 31);
  ReaderRun run = RunReaderHeadless(dir_, script, {"/nointro", "/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Esc keeps the confirmation open for a shorter time than the button does: frames 2 to 20 are 19
  // frames. The Esc at frame 30 therefore only asks again, and the one at 31 quits.
  for (int f = 2; f <= 20; ++f)
    EXPECT_TRUE(ExitHighlightShown(Read(f), exitColour)) << "frame " << f;
  for (int f = 21; f <= 29; ++f)
    EXPECT_FALSE(ExitHighlightShown(Read(f), exitColour)) << "frame " << f;
  EXPECT_TRUE(ExitHighlightShown(Read(30), exitColour));
  // Esc at 31 quit; frame 32 is the end picture.
  EXPECT_EQ(FirstDifference(Read(32), Compose({{Pic("endcov.btm"), 0, 0, false}})), "");
}

TEST_F(ReaderE2E, EscThenExitButtonQuits) {
  // Esc at frame 2 leaves the confirmation open up to frame 20, so the click on the exit button at
  // frame 10 answers it instead of asking afresh. Frame 11 is then the end picture.
  std::string script = "1 move 470 446\n2 key esc\n10 click left\n11 shot " + Shot(11) + "\n";
  ReaderRun run = RunReaderHeadless(dir_, script, {"/nointro", "/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FirstDifference(Read(11), Compose({{Pic("endcov.btm"), 0, 0, false}})), "");
}

// A script whose lines lie past the end the reader reached by itself is told so, on one line
// naming the first that never ran; the exit status is the run's own.
TEST_F(ReaderE2E, AScriptLongerThanTheRunNamesItsFirstLineNotRun) {
  std::string script = "1 key esc\n2 key esc\n# the end picture lasts 6 s\n99999 shot " +
                       Shot(99999) + "\n99999 key x\n";
  ReaderRun run = RunReaderHeadless(dir_, script, {"/nointro", "/noanim"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("before script line 4 (\"99999 shot " + Shot(99999) + "\") ran"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("line 5"), std::string::npos) << "one line, for the first only";
  // Neither a script the run reached the end of, nor one whose only lines past the end are
  // holds (what a tour writes to let the reader leave by itself), is told anything.
  for (const std::string& quiet :
       {std::string("1 key esc\n2 key esc\n"), std::string("1 key esc\n2 key esc\n99999 hold\n")}) {
    ReaderRun whole = RunReaderHeadless(dir_, quiet, {"/nointro", "/noanim"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err.find("before script line"), std::string::npos) << quiet << whole.err;
  }
}

TEST_F(ReaderE2E, SameScriptGivesIdenticalShots) {
  std::string script =
      "1 move 150 70\n3 click left\n5 move 600 300\n7 key right\n" + ShotLines(1, 10);
  // No flags are given, so the intro is part of what must repeat.
  ReaderRun a = RunReaderHeadless(dir_, script, {});
  ASSERT_EQ(a.status, 0) << a.err;
  std::vector<Frame> first;
  // The first run's frames are kept in memory because the second run writes its shots over the
  // same files.
  for (int f = 1; f <= 10; ++f) first.push_back(Read(f));
  ReaderRun b = RunReaderHeadless(dir_, script, {});
  ASSERT_EQ(b.status, 0) << b.err;
  for (int f = 1; f <= 10; ++f)
    EXPECT_EQ(FirstDifference(Read(f), first[f - 1]), "") << "frame " << f;
}

TEST_F(ReaderE2E, IntroBuildsTheCoverOnItsRows) {
  // Frame 1: cov00 alone. Then one frame per step of the timeline, the slide, the empty one.
  std::string script = ShotLines(1, 26);
  ReaderRun run = RunReaderHeadless(dir_, script, {"/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<Layer> cover = {{Pic("cov00.btm"), 0, 0, false}};
  EXPECT_EQ(FirstDifference(Read(1), Compose(cover)), "");
  cover.push_back({Pic("cov01.btm"), 200, 286, true});
  EXPECT_EQ(FirstDifference(Read(2), Compose(cover)), "");
  // Only the picture changes: cov04.btm takes the place of cov01.btm at (200, 286). This has to
  // come before the next push_back, while back() is still that layer.
  cover.back().picture = Pic("cov04.btm");
  cover.push_back({Pic("cov05.btm"), 190, 70, true});
  cover.push_back({Pic("cov06.btm"), 300, 7, true});
  cover.push_back({Pic("cov07.btm"), 450, 260, true});
  cover.push_back({Pic("cov08.btm"), 280, 270, true});
  EXPECT_EQ(FirstDifference(Read(9), Compose(cover)), "");
  cover.push_back({Pic("cov09.btm"), 640 - 28, 390, true});
  // One frame for cov00.btm, eight for the steps up to frame 9, fourteen for the slide and the
  // empty one make 24.
  EXPECT_EQ(FirstDifference(Read(24), Compose(cover)), "") << "after the 14-frame slide";
  // Frame 25: the main screen's first frame (the intro's last UpdateScreen draws nothing).
  EXPECT_EQ(FirstDifference(Read(25), MainScreen({{"mainmenu.vka", 1}}, 250, 250, "k_left.btm")),
            "");
}

// Intro songs whose rows never reach the ones the intro waits for. The intro must still
// end: its 25th frame is the main screen, however its waits were timed.
struct IntroSongKind {
  // The name becomes part of the test's name, so it must be unique and hold only letters, digits
  // or underscores. The song is a plain function pointer, which the table's lambdas convert to
  // because they capture nothing.
  const char* name;
  std::vector<uint8_t> (*song)();
};

// Builds a song with one pattern for each entry of rows, as long as the entry says, played once in
// that order. Each pattern has a single note at row 0 of channel 0. The orders match the patterns
// only if TestSong(0, 0) brings none of its own.
XmSong IntroSongOfPatterns(std::vector<int> rows) {
  XmSong song = TestSong(0, 0);  // the instrument; the patterns follow
  song.name = "intro";
  for (size_t p = 0; p < rows.size(); ++p) {
    song.patterns.emplace_back(rows[p], song.channels);
    XmCell& c = song.patterns.back().At(0, 0);
    c.note = 49;
    c.instrument = 1;
    song.orders.push_back(static_cast<uint8_t>(p));
  }
  return song;
}

// The XM header's song length (offset 64) and order table (offset 80), patched after writing.
std::vector<uint8_t> WithOrders(std::vector<uint8_t> xm, int length, uint8_t order) {
  // The length is a little-endian word, so its high byte is cleared and length must fit in one
  // byte. All 256 orders are filled, also those beyond the length. The last write is at 80 + 255 =
  // 335, so the file must have at least 336 bytes.
  xm[64] = static_cast<uint8_t>(length);
  xm[65] = 0;
  for (int i = 0; i < 256; ++i) xm[80 + i] = order;
  return xm;
}

const IntroSongKind kStuckIntroSongs[] = {
    {"SixteenRowPatterns",
     [] {
       // Only rows 0 to 15 exist.
       return WriteXm(IntroSongOfPatterns({16, 16}));
     }},
    {"ThirtyTwoRowPatterns",
     [] {
       // Twice as long, yet no row after 31 is played.
       return WriteXm(IntroSongOfPatterns({32, 32}));
     }},
    {"SongLengthZero",
     [] {
       // The patterns have their full 64 rows, but the header says that no order is to be played.
       return WithOrders(WriteXm(IntroSongOfPatterns({64, 64})), 0, 0);
     }},
    {"EveryOrderFF",
     [] {
       // Two orders are announced, and both name pattern 255 in a song that has only patterns 0
       // and 1.
       return WithOrders(WriteXm(IntroSongOfPatterns({64, 64})), 2, 0xFF);
     }},
    {"JumpsBackAtRow10",
     [] {
       // Playing starts again at the top after row 10, so the later rows of the first pattern and
       // the whole second pattern stay out of reach.
       XmSong song = IntroSongOfPatterns({64, 64});
       song.patterns[0].At(10, 1).effect = 0x0B;  // position jump to order 0
       song.patterns[0].At(10, 1).param = 0;
       return WriteXm(song);
     }},
};

// Joins the magazine fixture with a song as the parameter, so GetParam and the frame helpers are
// both at hand.
class IntroSongE2E : public ReaderE2E, public ::testing::WithParamInterface<IntroSongKind> {};

TEST_P(IntroSongE2E, TheIntroEndsOnTheStandInClock) {
  // SetUp has already packed the standard magazine, so the new song reaches the reader only
  // through the second WriteArchive.
  files_["intro.xm"] = GetParam().song();
  ASSERT_FALSE(files_["intro.xm"].empty());
  WriteArchive(files_, dir_);
  // The command is put together here so that timeout can wrap the reader, which is why the script
  // has to be written to a file first. SDL's dummy audio driver lets it run without a sound
  // device.
  std::string scriptPath = dir_ + "/script.txt";
  std::string script = ShotLines(25, 25);
  WriteFile(scriptPath, Bytes(script.begin(), script.end()));
  // A hang shows as the timeout's status 124, not as a test that never ends.
  ReaderRun run = RunCommand("SDL_AUDIODRIVER=dummy timeout 120 " + ReaderBinary() +
                             " --headless /noanim --dir " + dir_ + " --script " + scriptPath);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FirstDifference(Read(25), MainScreen({{"mainmenu.vka", 1}}, 250, 250, "k_left.btm")),
            "");
}

// The last argument names each test after its song instead of its index.
INSTANTIATE_TEST_SUITE_P(Songs, IntroSongE2E, ::testing::ValuesIn(kStuckIntroSongs),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReaderE2E, KeysAndClicksDuringTheIntroNeverReachTheMainScreen) {
  // Right arrow and Backspace pressed while the cover builds, a click on the right half too.
  std::string script =
      "1 move 500 300\n3 key right\n4 key backspace\n5 click left\n" + ShotLines(25, 27);
  ReaderRun run = RunReaderHeadless(dir_, script, {"/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Had the key or the click come through, page 2 would be open. The move does count: the pointer
  // stands at (500, 300) with the right-half arrow.
  Frame expected = MainScreen({{"mainmenu.vka", 1}}, 500, 300, "k_right.btm");
  // Three frames are compared so that input held back and delivered late would show too.
  for (int f = 25; f <= 27; ++f) EXPECT_EQ(FirstDifference(Read(f), expected), "") << "frame " << f;
}

TEST_F(ReaderE2E, MissingEntryEndsWithStatusOneAndNoOutput) {
  files_.erase("bgrnd.btm");
  // The archive from SetUp still holds bgrnd.btm, so the folder is emptied before the entries are
  // written without it.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  WriteDataFolder(files_, dir_);
  ReaderRun run = RunReaderHeadless(dir_, "1 shot " + Shot(1) + "\n", {"/nointro"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("bgrnd.btm"), std::string::npos) << run.err;
}

TEST_F(ReaderE2E, MalformedScriptIsRefusedBeforeAnythingStarts) {
  ReaderRun run = RunReaderHeadless(dir_, "1 move 10 10\n2 jump\n", {});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // The error names the script's line: the first line is valid and "jump" stands on the second.
  EXPECT_NE(run.err.find(":2"), std::string::npos) << run.err;
}

}  // namespace
