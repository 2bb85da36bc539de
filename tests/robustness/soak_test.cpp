// A soak of the real reader, headless: a long random script of moves, clicks and keys on
// the test magazine (never the exit button, never Esc, so the run lasts), under
// `prlimit --nofile=64` so that a descriptor leaked per pass soon fails a load. The
// largest resident size of a 1,000-pass run and a 10,000-pass run must be close: memory
// that grows with the passes shows as the difference.
//
// scripts/soak runs the long form: VKMAG_SOAK_PASSES=N enables Soak.LongRun.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>

#include "robust_run.h"
#include "test_magazine.h"

namespace {

namespace fs = std::filesystem;

const char kClosing[] = "Thank you for reading.\r\n";
// ASan keeps freed blocks in a quarantine (256 MiB by default), which would look like growth.
const char kPrefix[] =
    "ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=0 "
    "prlimit --nofile=64";

bool InExitButton(int x, int y) {
  return x >= 425 && x <= 517 && y >= 426 && y <= 452;
}

// Events for each of `passes` frames; the last frame is shot, which proves the run got there.
std::string RandomScript(int passes, uint32_t seed, const std::string& lastShot) {
  std::mt19937 rng(seed);
  auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
  const char* keys[] = {"f1",    "f2",        "f3",    "f4",    "f5", "up", "down", "left",
                        "right", "backspace", "enter", "space", "a",  "z",  "7"};
  std::ostringstream s;
  int x = 250, y = 250, lastClick = -10;
  for (int frame = 1; frame < passes; ++frame) {
    if (chance(40)) {
      do {
        x = static_cast<int>(rng() % 640);
        y = static_cast<int>(rng() % 480);
      } while (InExitButton(x, y));
      s << frame << " move " << x << " " << y << "\n";
    }
    if (frame - lastClick >= 2 && chance(12)) {
      s << frame << " click " << (chance(75) ? "left" : "right") << "\n";
      lastClick = frame;
    } else if (chance(8)) {
      s << frame << " key " << keys[rng() % std::size(keys)] << "\n";
    }
  }
  s << passes << " shot " << lastShot << "\n";
  return s.str();
}

long ChildrenMaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("vkmag-soak");
    WriteArchive(StandardMagazine(), dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `passes` passes and returns the largest resident size of any run so far. With
  // `quitAtOnce` the same script starts with Esc twice, so the run holds the whole parsed
  // script but ends after two passes: what the script alone costs.
  long Run(int passes, bool quitAtOnce = false) {
    const std::string shot = dir_ + "/last.btm";
    fs::remove(shot);
    std::string script = RandomScript(passes, 20240611u, shot);
    if (quitAtOnce) script = "1 key esc\n2 key esc\n" + script;
    ReaderRun run = RunReaderRobust(dir_, script, {"/nointro"}, kPrefix);
    EXPECT_EQ(CrashOrSanitizerReport(run), "");
    EXPECT_EQ(fs::exists(shot), !quitAtOnce) << "the run ended before pass " << passes;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kClosing);
    return ChildrenMaxRssKiB();
  }

  std::string dir_;
};

TEST_F(Soak, TenThousandPassesKeepTheirMemoryAndDescriptors) {
  const long shortRun = Run(1000);
  const long longRun = Run(10000);
  std::cout << "max resident: 1,000 passes " << shortRun << " KiB, 10,000 passes " << longRun
            << " KiB\n";
  EXPECT_LT(longRun - shortRun, 4 * 1024) << "KiB of growth over 9,000 more passes";
}

TEST_F(Soak, LongRun) {
  const char* passes = std::getenv("VKMAG_SOAK_PASSES");
  if (!passes) GTEST_SKIP() << "set VKMAG_SOAK_PASSES (scripts/soak)";
  const int n = std::atoi(passes);
  // The headless host keeps the parsed script, which grows with its length; the baseline
  // is the same script in a run that quits at once.
  const long scriptOnly = Run(n, true);
  const auto start = std::chrono::steady_clock::now();
  const long longRun = Run(n);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "soak: " << n << " passes in " << seconds << " s; max resident: the script alone "
            << scriptOnly << " KiB, all passes " << longRun << " KiB\n";
  EXPECT_LT(longRun - scriptOnly, 4 * 1024) << "KiB of growth over the passes";
}

}  // namespace
