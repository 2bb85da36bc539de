#include "app/corner_animation.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/viewer_state.h"

namespace {

// The sequence names pictures by number: each must be one the reader loads, and every one
// it loads is shown at some step, resting on the first.
TEST(CornerAnimationTest, EveryStepShowsOneOfTheFifteenFrames) {
  const AnimationSequence& s = CornerAnimationSequence();
  std::set<int> shown;
  for (int i = 0; i < kAnimationSteps; ++i) {
    ASSERT_GE(s.frame[i], 0) << "step " << i;
    ASSERT_LT(s.frame[i], kAnimationFrames) << "step " << i;
    EXPECT_GE(s.hold[i], 0) << "step " << i;
    shown.insert(s.frame[i]);
  }
  EXPECT_EQ(shown.size(), static_cast<size_t>(kAnimationFrames));
  EXPECT_EQ(s.frame[0], 0);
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
