// The corner animation of the credits area: a fixed sequence of 229 steps through the 15
// frames, advanced once per pass of the main loop, started at random from its resting step.
#pragma once

#include <cstdint>

#include "app/random.h"

constexpr int kAnimationSteps = 229;

// The sequence as two tables: the frame of each step, then how many passes it stays after
// the pass on which it was shown.
struct AnimationSequence {
  int32_t frame[kAnimationSteps];
  int32_t hold[kAnimationSteps];
};
const AnimationSequence& CornerAnimationSequence();

// One pass: advances `animStep`/`animHold`. Returns the frame number to show when the step
// changed (the caller swaps the sprite's picture), or -1 when nothing changes.
int CornerAnimationStep(int32_t* animStep, int32_t* animHold, ProgramRandom& random);
