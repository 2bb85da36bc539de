// The real SDL host driven as a user would: the reader runs in an X display (Xvfb in CI) at
// window scale 2, xdotool moves and clicks the X pointer and presses keys, and the test
// reads the reader's own Alt+S screenshots. Skipped when there is no display or no xdotool.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "archive/archive_writer.h"
#include "png_read.h"
#include "run_reader.h"
#include "test_magazine.h"
#include "window_close.h"

namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "no xdotool";
    files_ = StandardMagazine();
    dir_ = MakeTempDir("vkmag-xvfb");
    WriteArchive(files_, dir_);
    shots_ = dir_ + "/shots";
    fs::create_directories(shots_);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // `intro`: with the intro (the window then opens on it), else /nointro. `shelf`: the
  // folder of magazines to open instead of the test magazine, with its own cache and
  // settings.
  void Start(bool intro = false, const std::string& shelf = "") {
    pid_ = fork();
    if (pid_ == 0) {
      if (!shelf.empty()) {
        setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
      }
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", (dir_ + "/audio.raw").c_str(), 1);
      setenv("VKMAG_SHOT_DIR", shots_.c_str(), 1);
      // Standard output (the closing text) is kept: it shows the shutdown ran in order.
      if (!freopen((dir_ + "/out.txt").c_str(), "w", stdout)) _exit(126);
      std::string bin = ReaderBinary();
      const std::string folder = shelf.empty() ? dir_ : shelf;
      execl(bin.c_str(), bin.c_str(), "--dir", folder.c_str(), "--scale", "2", "--scaling",
            "integer", intro ? "/noanim" : "/nointro", "/noanim", static_cast<char*>(nullptr));
      _exit(127);
    }
    window_ =
        Shell("xdotool search --sync --onlyvisible --pid " + std::to_string(pid_) + " | tail -1");
    ASSERT_FALSE(window_.empty()) << "the reader's window did not appear";
    if (!intro) Pause(500);
  }
  // Waits up to `ms` for the reader to end; its exit status, or -1 when it is still running.
  int WaitForExit(int ms) {
    int status = 0;
    for (int waited = 0; waited <= ms; waited += 5) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      Pause(5);
    }
    return -1;
  }
  // Moves the X pointer to a point of the 640x480 picture (the window shows it at scale 2).
  void MoveTo(int x, int y) {
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(2 * x + 1) + " " +
          std::to_string(2 * y + 1));
    Pause(150);
  }
  void Key(const std::string& keys) {
    Shell("xdotool windowactivate --sync " + window_ + " >/dev/null 2>&1; xdotool key " + keys);
    Pause(150);
  }
  void ClickLeft() {
    // Held for a few passes, as a hand does.
    Shell("xdotool mousedown 1");
    Pause(100);
    Shell("xdotool mouseup 1");
    Pause(50);
  }
  // A click with no time between press and release (a tap, a remote desktop): the mouse
  // driver's latch must still see it.
  void TapLeft() {
    Shell("xdotool click 1");
    Pause(120);
  }
  // Alt+S, then the newest screenshot.
  RgbImage Screenshot() {
    size_t before = Count();
    Key("alt+s");
    for (int i = 0; i < 40 && Count() == before; ++i) Pause(50);
    RgbImage img;
    std::string newest;
    for (const auto& e : fs::directory_iterator(shots_))
      if (e.path().string() > newest) newest = e.path().string();
    EXPECT_TRUE(ReadPngRgb(newest, &img)) << newest;
    return img;
  }
  // A loaded machine may take a pass or two to act on a click or a key: the screen is looked
  // at until it shows the effect, for up to 3 s.
  template <typename Shown>
  bool Becomes(Shown shown) {
    for (int tries = 0; tries < 10; ++tries) {
      if (shown(Screenshot())) return true;
      Pause(200);
    }
    return false;
  }
  size_t Count() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(shots_)) n += e.is_regular_file();
    return n;
  }
  uint32_t Colour(const std::string& picture, int x = 0, int y = 0) const {
    const Bytes& b = files_.at(picture);
    int w = b[0] | (b[1] << 8);
    size_t at = 4 + 2 * (static_cast<size_t>(y) * w + x);
    return Rgb565To888(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
  }

  std::string Title() const { return Shell("xdotool getwindowname " + window_); }
  // Waits up to 5 s for the window's title to hold `part`; the title then.
  std::string TitleWith(const std::string& part) const {
    std::string now;
    for (int i = 0; i < 100 && (now = Title()).find(part) == std::string::npos; ++i) Pause(50);
    return now;
  }

  MagazineFiles files_;
  std::string dir_, shots_, window_;
  pid_t pid_ = -1;
};

TEST_F(SdlWindow, PointerPageTurnAndExitHighlightInScreenshots) {
  Start();
  // Over the left half away from links: the left arrow, drawn at the pointer's position.
  MoveTo(100, 300);
  RgbImage a = Screenshot();
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 480);
  EXPECT_EQ(a.at(101, 310), Colour("k_left.btm", 1, 10)) << "left arrow under the pointer";

  // Over a button: the normal pointer.
  MoveTo(50, 440);
  RgbImage b = Screenshot();
  EXPECT_EQ(b.at(51, 450), Colour("k_normal.btm", 1, 10));

  // A click on the right half turns the page: the page number changes.
  MoveTo(500, 300);
  EXPECT_EQ(Screenshot().at(501, 310), Colour("k_right.btm", 1, 10));
  RgbImage before = Screenshot();
  ClickLeft();
  // A loaded machine (or a sanitizer build) may take a while to run the pass that turns it.
  bool pageNumberChanged = false;
  for (int tries = 0; tries < 50 && !pageNumberChanged; ++tries) {
    Pause(100);
    RgbImage after = Screenshot();
    for (int y = 410; y < 424 && !pageNumberChanged; ++y)
      for (int x = 588; x < 638; ++x)
        if (before.at(x, y) != after.at(x, y)) pageNumberChanged = true;
  }
  EXPECT_TRUE(pageNumberChanged) << "1/3 should have become 2/3";

  // The exit button's highlight stays 39 frames: a screenshot right after the press sees it.
  MoveTo(470, 446);
  ClickLeft();
  RgbImage exitShown = Screenshot();
  EXPECT_EQ(exitShown.at(440, 440), Colour("exit.btm")) << "exit highlight after one press";

  Key("ctrl+q");
  int status = -1;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    Pause(50);
  }
  ASSERT_EQ(pid_, -1) << "Ctrl+Q should end the run";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The disk audio driver writes what the device plays to a file: F5 makes it silent, F2
// brings a song back.
int64_t LoudestSampleAfter(const std::string& raw, uintmax_t from) {
  Bytes b = ReadFile(raw);
  int64_t loudest = 0;
  for (size_t i = from & ~uintmax_t{1}; i + 1 < b.size(); i += 2) {
    int16_t v = static_cast<int16_t>(b[i] | (b[i + 1] << 8));
    loudest = std::max<int64_t>(loudest, v < 0 ? -int64_t{v} : v);
  }
  return loudest;
}

// Waits up to 5 s for a stretch of `stretch_ms` of output whose loudest sample satisfies
// `ok`; the device's own buffering and a loaded machine make any fixed wait a guess.
template <typename Ok>
bool AudioBecomes(const std::string& raw, int stretch_ms, Ok ok) {
  for (int waited = 0; waited < 5000; waited += stretch_ms) {
    uintmax_t mark = fs::exists(raw) ? fs::file_size(raw) : 0;
    Pause(stretch_ms);
    if (ok(LoudestSampleAfter(raw, mark))) return true;
  }
  return false;
}

TEST_F(SdlWindow, FunctionKeysSwitchTheMusicHeard) {
  Start();
  const std::string raw = dir_ + "/audio.raw";
  auto loud = [](int64_t peak) { return peak > 500; };
  auto silent = [](int64_t peak) { return peak == 0; };
  EXPECT_TRUE(AudioBecomes(raw, 300, loud)) << "the first song plays";
  Key("F5");
  EXPECT_TRUE(AudioBecomes(raw, 300, silent)) << "F5 silences the music";
  Key("F2");
  EXPECT_TRUE(AudioBecomes(raw, 300, loud)) << "F2 plays sparin.xm";
  Key("ctrl+q");
}

bool SameIn(const RgbImage& a, const RgbImage& b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

// `xdotool click` presses and releases with no time between: ten of ten must act on a link,
// on the back button and on each half of the page.
TEST_F(SdlWindow, ClicksWithNoDelayAreNeverLost) {
  Start();
  MoveTo(630, 470);  // away from the page and the page number
  const RgbImage menu = Screenshot();
  auto pageSame = [&](const RgbImage& img) { return SameIn(menu, img, 0, 120, 640, 400); };
  auto numberSame = [&](const RgbImage& img) { return SameIn(menu, img, 588, 410, 638, 424); };
  auto becomes = [&](auto shown) { return Becomes(shown); };
  auto differs = [](auto same) { return [same](const RgbImage& img) { return !same(img); }; };
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    MoveTo(150, 70);  // link 0 of the main menu, to another document
    TapLeft();
    ASSERT_TRUE(becomes(differs(pageSame))) << "the link opened nothing";
    MoveTo(300, 446);  // the back button
    TapLeft();
    ASSERT_TRUE(becomes(pageSame)) << "back did not come back";
    MoveTo(500, 300);  // the right half: next page
    TapLeft();
    ASSERT_TRUE(becomes(differs(numberSame))) << "the page did not turn";
    MoveTo(100, 300);  // the left half: back to page 1
    TapLeft();
    ASSERT_TRUE(becomes(numberSame)) << "the page did not turn back";
  }
  Key("ctrl+q");
  EXPECT_EQ(WaitForExit(5000), 0);
}

// The reader's screens take keys, not composed text: the arrows turn the page, Esc twice
// leaves, and a letter (which comes as typed text) ends the end picture long before its 6 s.
TEST_F(SdlWindow, KeysTurnPagesAndALetterEndsTheEndPicture) {
  Start();
  MoveTo(630, 470);  // away from the page and the page number
  const RgbImage first = Screenshot();
  auto numberSame = [&](const RgbImage& img) { return SameIn(first, img, 588, 410, 638, 424); };
  Key("Right");
  EXPECT_TRUE(Becomes([&](const RgbImage& img) { return !numberSame(img); }))
      << "Right did not turn the page";
  Key("Left");
  EXPECT_TRUE(Becomes(numberSame)) << "Left did not turn it back";
  Key("Escape");
  Key("Escape");
  Pause(300);
  ASSERT_EQ(WaitForExit(0), -1) << "ended before the end picture";
  Key("x");
  EXPECT_EQ(WaitForExit(3000), 0) << "the letter did not end the end picture";
}

// Ctrl+Q, Alt+F4 and the close button end the process at once, in the intro, on the main
// screen and during the end picture, after the shutdown printed the closing text. The bound
// here is generous; bench/close_latency.sh measures the figure.
TEST_F(SdlWindow, ACloseEndsTheProcessInEveryPhase) {
  enum Phase { kIntro, kMain, kEnd };
  const char* phaseNames[] = {"intro", "main screen", "end picture"};
  const char* closes[] = {"ctrl+q", "alt+F4", "close button"};
  for (Phase phase : {kIntro, kMain, kEnd}) {
    for (const char* close : closes) {
      SCOPED_TRACE(std::string(phaseNames[phase]) + ", " + close);
      Start(phase == kIntro);
      if (phase == kIntro) Pause(600);
      if (phase == kEnd) {
        Key("Escape");
        Key("Escape");  // a second Esc within the confirmation leaves: the end picture
        Pause(300);
      }
      ASSERT_EQ(WaitForExit(0), -1) << "ended before the close";
      auto start = std::chrono::steady_clock::now();
      if (std::string(close) == "close button") {
        ASSERT_TRUE(SendWindowClose(window_));
      } else {
        Key(close);
      }
      int status = WaitForExit(3000);
      auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
      ASSERT_EQ(status, 0) << "still running 3 s after the close";
      EXPECT_LT(took, 3000);
      EXPECT_NE(ReadFile(dir_ + "/out.txt").size(), 0u) << "the closing text was not printed";
    }
  }
}

TEST_F(SdlWindow, AltRRecordsTheWindowWithItsSoundAndMarksTheTitle) {
  Start();
  const std::string plainTitle = Shell("xdotool getwindowname " + window_);
  // The first recording of a run loads the encoders first, so the mark is waited for.
  auto titleBecomes = [&](const std::string& want) {
    std::string now;
    for (int i = 0; i < 100; ++i) {
      now = Shell("xdotool getwindowname " + window_);
      if (now == want) break;
      Pause(50);
    }
    return now;
  };
  Key("alt+r");
  EXPECT_EQ(titleBecomes("\xF0\x9F\x94\xB4 " + plainTitle), "\xF0\x9F\x94\xB4 " + plainTitle)
      << "a red mark while recording";
  Key("F2");
  Pause(1500);
  Key("alt+r");
  EXPECT_EQ(titleBecomes(plainTitle), plainTitle);
  const std::string video = shots_ + "/vkmag-001.mp4";
  for (int i = 0; i < 100 && !fs::exists(video); ++i) Pause(50);
  ASSERT_TRUE(fs::exists(video)) << "the recording lands in the capture folder";
  if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "no ffprobe to read it back";
  const std::string streams = Shell(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,duration,nb_read_frames -of csv=p=0 '" +
      video + "'");
  EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
  const size_t comma = streams.find("video,");
  ASSERT_NE(comma, std::string::npos) << streams;
  // About 2 s; a picture that stays is held rather than coded again, so a still stretch is
  // one frame lasting its time, and a loaded machine may show fewer passes, never none.
  const char* fields = streams.c_str() + comma + 6;
  EXPECT_GT(std::atof(fields), 1.0) << streams;
  const char* frames = std::strchr(fields, ',');
  ASSERT_NE(frames, nullptr) << streams;
  EXPECT_GE(std::atoi(frames + 1), 1) << streams;
  Key("ctrl+q");
}

// A magazine opened from the shelf window that reaches a damaged entry (its article, a
// packed entry whose stream is corrupt, reached by the main menu's first link) ends alone:
// the window stays and shows the shelf again with the reader's line in its title, the good
// magazine then opens in it, and the program's status says a magazine failed.
TEST_F(SdlWindow, AFaultInAMagazineFromTheShelfComesBackToTheShelfWindow) {
  const std::string shelf = dir_ + "/shelf";
  WriteArchive(files_, shelf + "/a-good");
  std::vector<ArchiveInput> inputs;
  for (const auto& [name, bytes] : files_) inputs.push_back({name, bytes, name == "article.vka"});
  std::vector<RawArchiveEntry> raw = PrepareArchiveEntries(inputs);
  for (RawArchiveEntry& e : raw)
    if (e.name == "article.vka")
      for (size_t i = e.stored.size() / 3; i < e.stored.size(); ++i) e.stored[i] = 0xFF;
  WriteFile(shelf + "/b-link/vk_nerol.dat", BuildRawArchive(raw));
  Start(false, shelf);
  const std::string shelfTitle = Title();
  MoveTo(630, 470);
  const RgbImage before = Screenshot();

  Key("Right");
  Key("Return");
  ASSERT_EQ(TitleWith("b-link"), shelfTitle + " - b-link") << "the damaged magazine opened";
  Pause(300);
  MoveTo(150, 70);
  ClickLeft();
  const std::string line = "vkmag: entry \"article.vka\" is damaged";
  EXPECT_NE(TitleWith(line).find(line), std::string::npos) << "the line in the title";
  Pause(300);
  MoveTo(630, 470);
  const RgbImage shelfAgain = Screenshot();
  EXPECT_TRUE(SameIn(before, shelfAgain, 0, 0, 640, 46)) << "the shelf's heading is back";
  EXPECT_FALSE(SameIn(before, shelfAgain, 0, 436, 640, 460)) << "the footer says what happened";

  Key("Left");
  Key("Return");
  ASSERT_EQ(TitleWith("a-good"), shelfTitle + " - a-good") << "the good magazine opened";
  Pause(300);
  EXPECT_EQ(Screenshot().at(1, 1), Colour("bgrnd.btm", 1, 1)) << "its main screen is drawn";
  Key("ctrl+q");
  EXPECT_EQ(WaitForExit(5000), 1);
}

}  // namespace
