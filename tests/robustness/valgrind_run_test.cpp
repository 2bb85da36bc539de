// One headless run of the reader under valgrind, for scripts/ci-extra (VKMAG_VALGRIND=1):
// every page turn, link, song change and the end picture, with the deliberate blocks of
// scripts/valgrind.supp suppressed; any other leak or bad read fails the run (status 1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "robust_run.h"
#include "test_magazine.h"

namespace {

TEST(Valgrind, HeadlessReaderRun) {
  if (!std::getenv("VKMAG_VALGRIND")) GTEST_SKIP() << "set VKMAG_VALGRIND=1 (scripts/ci-extra)";
  std::string dir = MakeTempDir("vkmag-valgrind");
  WriteArchive(StandardMagazine(), dir);
  const std::string prefix = "valgrind -q --error-exitcode=1 --leak-check=full --suppressions=" +
                             std::string(VKMAG_SOURCE_DIR) + "/scripts/valgrind.supp";
  const char* script =
      "1 move 150 70\n2 click left\n4 move 500 300\n5 click left\n7 click right\n9 key f2\n"
      "10 move 150 110\n11 click left\n13 key right\n15 key right\n17 key backspace\n"
      "19 move 50 440\n20 click left\n22 move 120 440\n23 click left\n25 key f5\n30 move 300 300\n";
  ReaderRun run = RunReaderRobust(dir, script, {}, prefix);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Thank you for reading.\r\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
