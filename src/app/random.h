// The program's one pseudo-random generator: a 32-bit state that starts at 1 and is never
// reseeded; each draw returns bits 16 to 30 of the new state (0 to 32767). The first song's
// choice and the corner animation draw from the same sequence.
#pragma once

#include <cstdint>

class ProgramRandom {
 public:
  int Draw() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  uint32_t State() const { return state_; }

 private:
  uint32_t state_ = 1;
};
