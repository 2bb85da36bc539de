// The glass lens: window motion, sampling against a plain reference loop, and the refusal
// of entries too short for what the lens reads.
#include "pages/glass.h"

#include <gtest/gtest.h>

#include "pages_fixture.h"

namespace pagestest {
namespace {

// Runs the lens over a noise source and compares the whole target with a plain loop. The fixture
// keeps the map, source and background as vectors, Start writes the first two as files and hands
// the lens the target, and Expected computes the picture for a given window position. Some tests
// move the window through Step, others call RenderLens directly to pick the position. The refusal
// cases feed Init entries that are too short and expect the process to end.
constexpr int kSourcePixels = 640 * 320;
// Window row 159 plus lens row 159, window column 319 plus lens column 319, and a map byte of 255
// give 204,413, still below the 204,800 pixels of the source.
constexpr int kLargestIndex = (159 + 159) * 640 + 319 + 319 + 255;

uint16_t Noise(uint32_t i, uint32_t seed) {
  uint32_t v = (i + seed) * 2654435761u;
  return static_cast<uint16_t>(v >> 13);
}

// The map holds one shift byte for each of the 320 x 160 lens points. Source and background use
// different seeds, so a pixel taken from the wrong one shows as a difference.
class GlassTest : public ::testing::Test {
 protected:
  GlassTest() : map(51200, 0), source(kSourcePixels), target(640 * 480) {
    for (int i = 0; i < kSourcePixels; ++i) source[i] = Noise(i, 1);
    for (size_t i = 0; i < target.size(); ++i)
      background.push_back(Noise(static_cast<uint32_t>(i), 2));
    target = background;
  }
  void TearDown() override { glass.Close(); }
  void Write() {
    folder.Write("glass.gry", map);
    folder.Write("balls.btm", vka::Btm(640, 320, source));
  }
  // Change map and source before this call, because the files are written here. The lens is given
  // target's own storage, so target must not be reallocated afterwards.
  void Start() {
    Write();
    res.SetFolder(folder.Path());
    ASSERT_EQ(res.Open(nullptr), 1);
    glass.Init(res, target.data());
  }
  // What one step with the window at (x, y) leaves in the target: every other pixel of every
  // other row from row 80 sampled, the rest the background's own.
  std::vector<uint16_t> Expected(int x, int y) const {
    // Starting from the background works after any number of steps, since a step overwrites the
    // same pixels whatever the window position.
    std::vector<uint16_t> want = background;
    for (int r = 0; r < 160; ++r) {
      for (int c = 0; c < 320; ++c) {
        const int index = (y + r) * 640 + (x + c) + map[r * 320 + c];
        want[(80 + 2 * r) * 640 + 2 * c] = source[index];
      }
    }
    return want;
  }
  // Runs 0 to 319 and back with a period of 640. The turning values come twice: steps 319 and 320
  // both give 319, steps 639 and 640 both give 0.
  static int WindowColumn(int step) {
    const int k = step % 640;
    return k < 320 ? k : 639 - k;
  }
  static int WindowRow(int step) {
    const int k = step % 320;
    return k < 160 ? k : 319 - k;
  }

  MagazineFolder folder;
  std::vector<uint8_t> map;
  std::vector<uint16_t> source, background, target;
  CResource res;
  CGlass glass;
};

TEST_F(GlassTest, ZeroMapShowsThePlainWindowSpread) {
  Start();
  glass.Step();
  for (int row = 0; row < 480; ++row) {
    for (int column = 0; column < 640; ++column) {
      const bool written = row >= 80 && row <= 398 && row % 2 == 0 && column % 2 == 0;
      const uint16_t want =
          written ? source[(row - 80) / 2 * 640 + column / 2] : background[row * 640 + column];
      ASSERT_EQ(target[row * 640 + column], want) << column << ", " << row;
    }
  }
  // The step draws at the current position first and moves after, so the picture shows (0, 0)
  // while the window already stands at (1, 1).
  EXPECT_EQ(glass.X(), 1);
  EXPECT_EQ(glass.Y(), 1);
}

TEST_F(GlassTest, ShiftedSamplesContinueOnTheNextRow) {
  for (size_t i = 0; i < map.size(); ++i)
    map[i] = static_cast<uint8_t>(Noise(static_cast<uint32_t>(i), 3));
  map[0] = 255;
  map[319] = 255;
  Start();
  // Window at the far right: column 319 of the window plus 255 lies in the next source row.
  std::vector<uint16_t> direct = background;
  glass.RenderLens(BtmPixels(res.Load("balls.btm")) + 319, direct.data() + 80 * 640);
  res.Release("balls.btm");
  // 319 + 319 + 255 is 893, which is column 253 of source row 1: the index simply runs on, with no
  // clamping at the row's end.
  EXPECT_EQ(direct[80 * 640 + 638], source[640 + (319 + 319 + 255 - 640)]);
  EXPECT_EQ(direct[80 * 640], source[319 + 255]);
  EXPECT_EQ(direct, Expected(319, 0));
}

TEST_F(GlassTest, WindowBouncesAndEachEndShowsTwice) {
  for (size_t i = 0; i < map.size(); ++i)
    map[i] = static_cast<uint8_t>(Noise(static_cast<uint32_t>(i), 4));
  Start();
  // The window columns around the turns, written out.
  const struct {
    int step, x, y;
  } turns[] = {{158, 158, 158}, {159, 159, 159}, {160, 160, 159}, {161, 161, 158}, {319, 319, 0},
               {320, 319, 0},   {321, 318, 1},   {639, 0, 0},     {640, 0, 0},     {641, 1, 1}};
  for (const auto& t : turns) {
    EXPECT_EQ(WindowColumn(t.step), t.x) << t.step;
    EXPECT_EQ(WindowRow(t.step), t.y) << t.step;
  }
  // 1300 steps cover two full column periods of 640 and the start of a third, so both turns are
  // seen repeatedly.
  for (int step = 0; step < 1300; ++step) {
    glass.Step();
    const std::vector<uint16_t> want = Expected(WindowColumn(step), WindowRow(step));
    ASSERT_EQ(target, want) << "step " << step;
  }
}

TEST_F(GlassTest, LargestIndexReadIsInsideA640By320Source) {
  std::fill(map.begin(), map.end(), 255);
  source[kLargestIndex] = 0xBEEF;
  Start();
  std::vector<uint16_t> direct = background;
  const uint16_t* pixels = BtmPixels(res.Load("balls.btm"));
  // Stepping does not reach this corner: the window column is 319 only at steps 319 and 320 of a
  // period, when the row is 0. RenderLens is therefore called directly with the window at (319,
  // 159).
  glass.RenderLens(pixels + 159 * 640 + 319, direct.data() + 80 * 640);
  res.Release("balls.btm");
  EXPECT_EQ(direct[398 * 640 + 638], 0xBEEF);
  EXPECT_EQ(direct, Expected(319, 159));
}

TEST_F(GlassTest, CloseReleasesBothAndStepsNoMore) {
  Start();
  EXPECT_EQ(References(res, "glass.gry"), 1);
  EXPECT_EQ(References(res, "balls.btm"), 1);
  glass.Close();
  EXPECT_EQ(References(res, "glass.gry"), 0);
  EXPECT_EQ(References(res, "balls.btm"), 0);
  // After Close a step must leave the target alone, and a second Close must be harmless, as
  // TearDown closes once more.
  glass.Step();
  EXPECT_EQ(target, background);
  glass.Close();
}

TEST_F(GlassTest, SourceHeaderIsNotLookedAt) {
  std::vector<uint8_t> balls = vka::Btm(640, 320, source);
  // These four bytes hold the width and height. With them zeroed the picture must come out the
  // same, so the lens relies on its fixed 640 x 320 layout.
  balls[0] = balls[1] = balls[2] = balls[3] = 0;
  Write();
  folder.Write("balls.btm", balls);
  res.SetFolder(folder.Path());
  ASSERT_EQ(res.Open(nullptr), 1);
  glass.Init(res, target.data());
  glass.Step();
  EXPECT_EQ(target, Expected(0, 0));
}

struct ShortCase {
  const char* name;
  size_t mapBytes, ballsBytes;
  const char* refused;
};

class GlassRefusal : public GlassTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(GlassRefusal, EndsTheRunNamingTheEntry) {
  Write();
  std::vector<uint8_t> shortMap(map.begin(), map.begin() + GetParam().mapBytes);
  std::vector<uint8_t> balls = vka::Btm(640, 320, source);
  balls.resize(GetParam().ballsBytes);
  folder.Write("glass.gry", shortMap);
  folder.Write("balls.btm", balls);
  res.SetFolder(folder.Path());
  ASSERT_EQ(res.Open(nullptr), 1);
  // The death test runs Init in a child process, so the exit does not end the test run; the
  // pattern is matched against what the child writes to stderr.
  EXPECT_EXIT(glass.Init(res, target.data()), ::testing::ExitedWithCode(1), GetParam().refused);
}

// The source must have its full 409,604 bytes, a 4-byte header and 204,800 pixels of two bytes.
// Ending right after the largest index, at 408,832 bytes, is still refused. When both entries are
// short, the message has to name the map.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlassRefusal,
    ::testing::Values(ShortCase{"MapOneByteShort", 51199, 409604, "glass\\.gry"},
                      ShortCase{"SourceOneByteShort", 51200, 409603, "balls\\.btm"},
                      ShortCase{"SourceJustCoversLargestIndex", 51200, 4 + 2 * (kLargestIndex + 1),
                                "balls\\.btm"},
                      ShortCase{"BothShortMapFirst", 100, 100, "glass\\.gry"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(GlassTest, ExactSizesAreEnough) {
  Start();  // 51,200 and 409,604 bytes
  glass.Step();
  EXPECT_EQ(target, Expected(0, 0));
  glass.Close();
}

}  // namespace
}  // namespace pagestest
