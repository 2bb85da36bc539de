/*
 * Checks that calling TakeBitRun until it returns false splits a 64-bit word into its runs of set
 * bits, lowest first, each given as first bit and length.
 */
#include "base/bit_runs.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>> Runs(uint64_t bits) {
  std::vector<std::pair<int, int>> out;
  int first = 0, length = 0;
  while (TakeBitRun(&bits, &first, &length)) out.emplace_back(first, length);
  return out;
}

TEST(BitRuns, LowestFirstUpToTheTopBit) {
  using R = std::vector<std::pair<int, int>>;
  struct Row {
    uint64_t bits;
    R runs;
  };
  // 0b0110'1110 has bits 1 to 3 and 5 to 6 set, hence {1, 3} and {5, 2}.
  const Row rows[] = {
      {0, {}},
      {1, {{0, 1}}},
      {0b0110'1110, {{1, 3}, {5, 2}}},
      {~uint64_t{0}, {{0, 64}}},
      {uint64_t{1} << 63, {{63, 1}}},
      {~uint64_t{0} << 60 | 1, {{0, 1}, {60, 4}}},
      {0x5555555555555555u,
       [] {
         R r;
         for (int i = 0; i < 64; i += 2) r.emplace_back(i, 1);
         return r;
       }()},
  };
  for (const Row& row : rows) EXPECT_EQ(Runs(row.bits), row.runs) << std::hex << row.bits;
}

}  // namespace
