// Recordings of headless runs, read back with FFmpeg's decoders: what the file holds must be
// what the run showed and played, at the instants it showed and played it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "assets/xm_writer.h"
#include "decoded_media.h"
#include "png_read.h"
#include "record/timed_recording.h"
#include "run_reader.h"
#include "test_magazine.h"
#include "test_songs.h"

namespace fs = std::filesystem;

namespace {

const std::string kSample = std::string(VKMAG_BINARY_DIR) + "/magazine";

double Rms(const std::vector<int16_t>& s, int rate, double from, double to) {
  const size_t a = std::min(s.size(), static_cast<size_t>(from * rate) * 2);
  const size_t b = std::min(s.size(), static_cast<size_t>(to * rate) * 2);
  if (b <= a) return -1;
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(b - a));
}

class Recording : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("vkmag-capture"); }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string Out(const std::string& name) const { return dir_ + "/" + name; }
  // No file under the name, and nothing left beside it.
  void ExpectNoFile(const std::string& path) const {
    EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_FALSE(fs::exists(path + ".part")) << path << ".part";
  }
  std::string dir_;
};

// The sample magazine without the intro: F1's song from frame 30, silence (F5) from frame 150,
// the run closed after frame 240 (the end picture is its last presented frame, 241).
std::string SongThenSilence(const std::string& shotDir) {
  std::string script = "30 key f1\n150 key f5\n";
  for (int f = 1; f <= 240; ++f)
    script += std::to_string(f) + " shot " + shotDir + "/" + std::to_string(f) + ".png\n";
  return script;
}
constexpr int kPresented = 241;

TEST_F(Recording, LosslessHoldsEveryShotBitForBitAndTheSilentDevicesSound) {
  if (!fs::exists(kSample + "/vk_nerol.dat")) GTEST_SKIP() << "sample magazine not built";
  const std::string video = Out("run.mkv"), sound = Out("run.wav");
  ReaderRun run = RunReaderHeadless(
      kSample, SongThenSilence(dir_),
      {"/nointro", "--scaling", "nearest", "--record", video, "--record-audio", sound});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "no progress line without a terminal";

  MediaInfo info = ProbeMedia(video);
  ASSERT_TRUE(info.opened) << info.error;
  EXPECT_EQ(info.videoCodec, "ffv1");
  EXPECT_EQ(info.audioCodec, "flac");
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  EXPECT_EQ(info.fpsNum / info.fpsDen, 60);

  int mismatched = 0, firstMismatch = -1;
  const int frames = DecodeVideo(video, [&](int index, const std::vector<uint8_t>& rgb) {
    if (index >= 240) return;
    RgbImage shot;
    ASSERT_TRUE(ReadPngRgb(dir_ + "/" + std::to_string(index + 1) + ".png", &shot));
    if (shot.rgb != rgb) {
      if (firstMismatch < 0) firstMismatch = index + 1;
      ++mismatched;
    }
  });
  EXPECT_EQ(frames, kPresented);
  EXPECT_EQ(mismatched, 0) << "first differing frame " << firstMismatch;

  std::vector<int16_t> recorded, rendered;
  int recordedRate = 0, renderedRate = 0;
  ASSERT_TRUE(DecodeAudio(video, &recorded, &recordedRate));
  ASSERT_TRUE(DecodeAudio(sound, &rendered, &renderedRate));
  EXPECT_EQ(recordedRate, 44100);
  EXPECT_EQ(renderedRate, 44100);
  // The video's sound lasts as long as its frames; the sound alone ends with the clock.
  EXPECT_EQ(recorded.size() / 2, static_cast<size_t>(kPresented) * 44100 / 60);
  ASSERT_GE(recorded.size(), rendered.size());
  EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), recorded.begin()))
      << "the file's sound is not the silent device's render";

  // A song from the start (the reader picks one), F1's from frame 30 (0.48 s), silence from
  // frame 150 (2.48 s) on.
  EXPECT_GT(Rms(recorded, 44100, 0.6, 2.4), 300);
  EXPECT_EQ(Rms(recorded, 44100, 2.5, kPresented / 60.0), 0);
}

TEST_F(Recording, Mp4HasEveryFrameAtTheRateWithMusicThenSilence) {
  if (!fs::exists(kSample + "/vk_nerol.dat")) GTEST_SKIP() << "sample magazine not built";
  const std::string video = Out("run.mp4");
  std::string script = "30 key f1\n150 key f5\n240 move 300 300\n";
  ReaderRun run =
      RunReaderHeadless(kSample, script, {"/nointro", "--scale", "2", "--record", video});
  ASSERT_EQ(run.status, 0) << run.err;
  MediaInfo info = ProbeMedia(video);
  ASSERT_TRUE(info.opened) << info.error;
  EXPECT_EQ(info.videoCodec, "h264");
  EXPECT_EQ(info.audioCodec, "aac");
  EXPECT_EQ(info.width, 1280);
  EXPECT_EQ(info.height, 960);
  EXPECT_EQ(info.fpsNum / info.fpsDen, 60);
  EXPECT_NEAR(info.duration, kPresented / 60.0, 0.03);
  EXPECT_EQ(DecodeVideo(video, [](int, const std::vector<uint8_t>&) {}), kPresented);
  std::vector<int16_t> sound;
  int rate = 0;
  ASSERT_TRUE(DecodeAudio(video, &sound, &rate));
  EXPECT_EQ(rate, 44100);
  EXPECT_GT(Rms(sound, rate, 0.6, 2.4), 300);
  EXPECT_LT(Rms(sound, rate, 2.6, 3.9), 3) << "silence after F5";
}

TEST_F(Recording, WebmHoldsVp9AndOpus) {
  if (!fs::exists(kSample + "/vk_nerol.dat")) GTEST_SKIP() << "sample magazine not built";
  const std::string video = Out("run.webm");
  ReaderRun run =
      RunReaderHeadless(kSample, "10 key f1\n60 move 1 1\n", {"/nointro", "--record", video});
  ASSERT_EQ(run.status, 0) << run.err;
  MediaInfo info = ProbeMedia(video);
  ASSERT_TRUE(info.opened) << info.error;
  EXPECT_EQ(info.videoCodec, "vp9");
  EXPECT_EQ(info.audioCodec, "opus");
  EXPECT_EQ(info.sampleRate, 48000);
  EXPECT_EQ(DecodeVideo(video, [](int, const std::vector<uint8_t>&) {}), 61);
}

TEST_F(Recording, LosslessIsTheSameEveryTime) {
  if (!fs::exists(kSample + "/vk_nerol.dat")) GTEST_SKIP() << "sample magazine not built";
  std::string script = "5 key f2\n40 move 400 200\n50 click left\n120 key right\n";
  std::vector<std::string> hashes;
  for (const char* name : {"a.mkv", "b.mkv"}) {
    ReaderRun run = RunReaderHeadless(kSample, script, {"/nointro", "--record", Out(name)});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(ReadFile(Out("a.mkv")), ReadFile(Out("b.mkv")));
}

// An intro song that is silent until its row 23, where the first cover after the
// background comes in: the first sound in the file marks the row.
Bytes IntroWithFirstNoteOnRow23() {
  XmSong song = TestSong(2, 64);
  song.name = "intro";
  XmCell& c = song.patterns[0].At(23, 0);
  c.note = 49;
  c.instrument = 1;
  return WriteXm(song);
}

TEST_F(Recording, IntroCoverLandsWithinAFrameAfterItsRowIsHeard) {
  MagazineFiles files = StandardMagazine();
  files["intro.xm"] = IntroWithFirstNoteOnRow23();
  const std::string magazine = Out("mag");
  WriteArchive(files, magazine);
  const std::string video = Out("intro.mkv");
  // Closed once the first cover is out: the rest of the intro then runs without its waits.
  ReaderRun run = RunReaderHeadless(magazine, "3 close\n", {"--record", video});
  ASSERT_EQ(run.status, 0) << run.err;

  // The first cover's frame: the first that differs from the background-only picture
  // (the first non-black frame).
  std::vector<uint8_t> background;
  int firstCover = -1, backgroundFrame = -1;
  DecodeVideo(video, [&](int index, const std::vector<uint8_t>& rgb) {
    if (firstCover >= 0) return;
    const bool black = std::all_of(rgb.begin(), rgb.end(), [](uint8_t v) { return v == 0; });
    if (backgroundFrame < 0) {
      if (!black) {
        backgroundFrame = index;
        background = rgb;
      }
    } else if (rgb != background) {
      firstCover = index;
    }
  });
  ASSERT_GE(backgroundFrame, 0);
  ASSERT_GT(firstCover, backgroundFrame);

  std::vector<int16_t> sound;
  int rate = 0;
  ASSERT_TRUE(DecodeAudio(video, &sound, &rate));
  size_t onset = 0;
  while (onset < sound.size() && sound[onset] == 0) ++onset;
  ASSERT_LT(onset, sound.size()) << "no note in the recording";
  const double noteAt = double(onset / 2) / rate;
  const double frameAt = firstCover / 60.0;
  // 23 rows at 125 BPM, 6 ticks a row (0.12 s a row), after the 50 ms start.
  EXPECT_NEAR(noteAt, 0.05 + 23 * 0.12, 0.03);
  EXPECT_GE(frameAt, noteAt - 1e-9) << "the cover came before its note";
  // One frame period, plus the millisecond the waiting loop polls at.
  EXPECT_LE(frameAt - noteAt, 1 / 60.0 + 0.0011) << "frame " << firstCover;
}

TEST_F(Recording, SoundAloneAsFlac) {
  if (!fs::exists(kSample + "/vk_nerol.dat")) GTEST_SKIP() << "sample magazine not built";
  const std::string sound = Out("run.flac");
  ReaderRun run = RunReaderHeadless(kSample, "10 key f1\n120 key f5\n180 move 1 1\n",
                                    {"/nointro", "--record-audio", sound});
  ASSERT_EQ(run.status, 0) << run.err;
  MediaInfo info = ProbeMedia(sound);
  EXPECT_EQ(info.videoCodec, "");
  EXPECT_EQ(info.audioCodec, "flac");
  std::vector<int16_t> s;
  int rate = 0;
  ASSERT_TRUE(DecodeAudio(sound, &s, &rate));
  EXPECT_GT(Rms(s, rate, 0.3, 1.9), 300);
  EXPECT_EQ(Rms(s, rate, 2.05, 3.0), 0);
}

// A link planted where the recording is written beside its target (OUT.part), or at the
// target itself, is replaced, never written through: the file it points to is untouched.
TEST_F(Recording, LinksAtTheOutputAreReplacedNotFollowed) {
  if (!fs::exists(kSample + "/vk_nerol.dat")) GTEST_SKIP() << "sample magazine not built";
  for (const char* name : {"run.mp4", "run.wav"}) {
    const std::string out = Out(name), victim = Out(std::string("victim-") + name);
    { std::ofstream(victim) << "keep"; }
    fs::create_symlink(victim, out + ".part");
    fs::create_symlink(victim, out);
    const bool video = std::string(name).ends_with(".mp4");
    ReaderRun run = RunReaderHeadless(kSample, "10 key f1\n60 move 1 1\n",
                                      {"/nointro", video ? "--record" : "--record-audio", out});
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    std::ifstream kept(victim);
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep") << name << ": the link's target was written";
    EXPECT_FALSE(fs::is_symlink(out)) << name;
    EXPECT_FALSE(fs::exists(out + ".part")) << name;
    EXPECT_TRUE(ProbeMedia(out).opened) << name;
  }
}

struct RefusedCase {
  const char* what;
  std::string (*path)(const std::string& dir);
  std::vector<std::string> extra;
  const char* says;
};

TEST_F(Recording, RefusalsAreOneLineExitOneAndNoFile) {
  if (!fs::exists(kSample + "/vk_nerol.dat")) GTEST_SKIP() << "sample magazine not built";
  const RefusedCase cases[] = {
      {"an encoder the libraries lack",
       [](const std::string& d) { return d + "/x.mp4"; },
       {"--video-codec", "no-such-encoder"},
       "no video encoder"},
      {"a codec the container cannot hold",
       [](const std::string& d) { return d + "/x.webm"; },
       {"--video-codec", "libx264"},
       "cannot hold"},
      {"a codec the container holds only as an experiment",
       [](const std::string& d) { return d + "/x.mp4"; },
       {"--audio-codec", "flac"},
       "cannot hold audio in \"flac\""},
      {"a container we do not write",
       [](const std::string& d) { return d + "/x.avi"; },
       {},
       ".mp4"},
      {"a folder that is not there",
       [](const std::string& d) { return d + "/none/x.mp4"; },
       {},
       "cannot write"},
  };
  for (const RefusedCase& c : cases) {
    const std::string path = c.path(dir_);
    std::vector<std::string> args = {"/nointro", "--record", path};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ReaderRun run = RunReaderHeadless(kSample, "10 move 1 1\n", args);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what << ": nothing ran";
    ExpectNoFile(path);
  }
}

TEST_F(Recording, AFullDiskEndsTheRunWithExitOneAndNoFile) {
  if (!fs::exists(kSample + "/vk_nerol.dat")) GTEST_SKIP() << "sample magazine not built";
  const std::string script = Out("s.txt");
  WriteFile(script, TextBytes("600 move 1 1\n"));
  const std::string video = Out("big.mkv");
  // A file-size limit makes writes fail as a full disk does.
  ReaderRun run = RunCommand("ulimit -f 2000; trap '' XFSZ; " + ReaderBinary() +
                             " --headless /nointro --dir '" + kSample + "' --script '" + script +
                             "' --record '" + video + "'");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  ExpectNoFile(video);
}

}  // namespace

namespace {

// The window's way: the reader never waits, so an encoder that falls behind ends the
// recording, and what was kept is still a whole file.
TEST(WindowWay, AFullQueueStopsTheRecordingAndKeepsWhatItHas) {
  const std::string dir = MakeTempDir("vkmag-overflow");
  RecordSettings settings;
  settings.media.path = dir + "/kept.mp4";
  settings.media.width = 1280;
  settings.media.height = 960;
  settings.mode = ScaleMode::Sharp;
  settings.queueBytes = 1;  // one item at a time
  std::string error;
  auto recorder = Recorder::Start(settings, &error);
  ASSERT_TRUE(recorder) << error;
  TimedRecording recording(60, 44100, false);
  recording.Add(std::move(recorder));
  std::vector<uint16_t> frame(640 * 480);
  for (int i = 0; i < 600 && !recording.Failed(); ++i) {
    std::fill(frame.begin(), frame.end(), static_cast<uint16_t>(i * 2654435761u));
    recording.Frame(static_cast<uint64_t>(i) * 16667, frame.data());
  }
  EXPECT_TRUE(recording.Failed());
  EXPECT_TRUE(recording.FellBehind());
  recording.Seal(600 * 16667);
  EXPECT_TRUE(recording.Complete(&error)) << error;
  MediaInfo info = ProbeMedia(dir + "/kept.mp4");
  EXPECT_TRUE(info.opened) << info.error;
  EXPECT_EQ(info.videoCodec, "h264");
  EXPECT_GT(DecodeVideo(dir + "/kept.mp4", [](int, const std::vector<uint8_t>&) {}), 0);
  fs::remove_all(dir);
}

}  // namespace
