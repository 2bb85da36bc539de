// Runs of set bits in a 64-bit mask, lowest first: how a row's changed tiles are walked.
#pragma once

#include <bit>
#include <cstdint>

// Takes the lowest run of set bits out of `*bits`: its first bit and length. False when
// no bit is left.
inline bool TakeBitRun(uint64_t* bits, int* first, int* length) {
  if (*bits == 0) return false;
  const int t = std::countr_zero(*bits);
  const uint64_t from = *bits >> t;
  const int n = from == ~uint64_t{0} ? 64 - t : std::countr_one(from);
  *bits = t + n >= 64 ? 0 : *bits & ~((uint64_t{1} << (t + n)) - 1);
  *first = t;
  *length = n;
  return true;
}
