#include "app/corner_animation.h"

namespace {

AnimationSequence BuildSequence() {
  AnimationSequence s{};
  // The opening flicker, step by step.
  const int32_t openingFrames[9] = {0, 1, 0, 1, 0, 0, 2, 1, 2};
  const int32_t openingHolds[9] = {200, 1, 15, 1, 15, 1, 1, 1, 1};
  int step = 0;
  for (int i = 0; i < 9; ++i, ++step) {
    s.frame[step] = openingFrames[i];
    s.hold[step] = openingHolds[i];
  }
  // Then groups of four frames, each step held 2 passes.
  struct Group {
    int32_t first;
    int repeats;
  };
  const Group groups[4] = {{3, 10}, {7, 20}, {11, 15}, {3, 10}};
  for (const Group& g : groups) {
    for (int r = 0; r < g.repeats; ++r) {
      for (int k = 0; k < 4; ++k, ++step) {
        s.frame[step] = g.first + k;
        s.hold[step] = 2;
      }
    }
  }
  return s;
}

}  // namespace

const AnimationSequence& CornerAnimationSequence() {
  static const AnimationSequence sequence = BuildSequence();
  return sequence;
}

int CornerAnimationStep(int32_t* animStep, int32_t* animHold, ProgramRandom& random) {
  const AnimationSequence& seq = CornerAnimationSequence();
  ++*animHold;
  if (*animHold <= seq.hold[*animStep]) return -1;
  *animHold = 0;
  if (*animStep == 0) {
    // One chance in eight to start a run; otherwise stay at rest (and show frame 0 again,
    // which marks nothing new since the picture is the same).
    if ((random.Draw() & 7) != 0) return -1;
    *animStep = 1;
  } else {
    ++*animStep;
    if (*animStep == kAnimationSteps) *animStep = 0;
  }
  return seq.frame[*animStep];
}
