#include "app/corner_animation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A generator whose draws are known: it replays the program's generator, so the test can
// find which draw starts a run.
TEST(CornerAnimationTest, SequenceTablesMatchTheirGroups) {
  const AnimationSequence& s = CornerAnimationSequence();
  EXPECT_EQ(s.frame[0], 0);
  EXPECT_EQ(s.hold[0], 200);
  const int firstFrames[9] = {0, 1, 0, 1, 0, 0, 2, 1, 2};
  const int firstHolds[9] = {200, 1, 15, 1, 15, 1, 1, 1, 1};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(s.frame[i], firstFrames[i]) << i;
    EXPECT_EQ(s.hold[i], firstHolds[i]) << i;
  }
  struct Range {
    int first, last, base;
  };
  for (Range r : {Range{9, 48, 3}, Range{49, 128, 7}, Range{129, 188, 11}, Range{189, 228, 3}}) {
    for (int i = r.first; i <= r.last; ++i) {
      EXPECT_EQ(s.frame[i], r.base + (i - r.first) % 4) << i;
      EXPECT_EQ(s.hold[i], 2) << i;
    }
  }
}

// Runs passes and records the frame shown on each.
std::vector<int> RunPasses(int passes, ProgramRandom& random, int* drawsOut) {
  int32_t step = 0, hold = 0;
  int shown = 0;
  std::vector<int> frames;
  int draws = 0;
  for (int p = 0; p < passes; ++p) {
    bool atRestBefore = step == 0;
    uint32_t stateBefore = random.State();
    int f = CornerAnimationStep(&step, &hold, random);
    if (atRestBefore && random.State() != stateBefore) ++draws;
    if (f >= 0) shown = f;
    frames.push_back(shown);
  }
  *drawsOut = draws;
  return frames;
}

TEST(CornerAnimationTest, RestsTwoHundredPassesThenDrawsEvery201) {
  ProgramRandom random;
  int32_t step = 0, hold = 0;
  for (int p = 1; p <= 200; ++p) {
    EXPECT_EQ(CornerAnimationStep(&step, &hold, random), -1) << p;
    EXPECT_EQ(random.State(), 1u) << "no draw on pass " << p;
  }
  CornerAnimationStep(&step, &hold, random);
  EXPECT_NE(random.State(), 1u) << "the first draw comes on pass 201";
}

TEST(CornerAnimationTest, AWholeRunFrameByFrame) {
  // Find how many rests the program's generator needs before its first run.
  ProgramRandom probe;
  int restsBeforeRun = 0;
  while ((probe.Draw() & 7) != 0) ++restsBeforeRun;

  ProgramRandom random;
  const int start = 201 * (restsBeforeRun + 1);  // the pass whose draw starts the run
  int draws = 0;
  std::vector<int> frames = RunPasses(start + 704 + 201, random, &draws);
  for (int p = 0; p < start - 1; ++p) ASSERT_EQ(frames[p], 0) << "pass " << p + 1;

  // Expected: each step on screen for hold + 1 passes, starting on the pass of the draw.
  const AnimationSequence& s = CornerAnimationSequence();
  int pass = start - 1;
  for (int st = 1; st < kAnimationSteps; ++st) {
    for (int k = 0; k <= s.hold[st]; ++k, ++pass)
      ASSERT_EQ(frames[pass], s.frame[st]) << "step " << st;
  }
  EXPECT_EQ(pass - (start - 1), 704);
  // Back at rest on frame 0 for 201 passes.
  for (int k = 0; k < 201; ++k) EXPECT_EQ(frames[pass + k], 0);
}

}  // namespace
