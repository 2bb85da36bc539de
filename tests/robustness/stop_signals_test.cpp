// A headless recording and a tour stopped by SIGINT, SIGTERM or SIGHUP: the file is finished
// with what was recorded (playable, no OUT.part left) and the program ends by that signal.
// The programs are started directly (not from a shell, which would ignore SIGINT for them).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/shell_quote.h"
#include "robust_run.h"
#include "test_magazine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs `argv` in `dir`, sends `signal` once `started` is there (the recording is under
// way; a slow sanitizer build takes its time to get there) and a little more, and returns
// the wait status.
int RunAndStop(const fs::path& dir, const std::vector<std::string>& argv, int signal,
               const fs::path& started) {
  // The pointers borrow from the strings in `argv`, which must outlive the spawn; the closing null
  // ends the list.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir / "err.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A blocked or ignored signal stays so across exec, so the child gets an empty mask and default
  // dispositions whatever the test runner inherited.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Without these flags posix_spawn disregards both signal sets.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Set in the test process itself, before the spawn, because the child is handed `environ`.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // With glibc, WIFSIGNALED(-1) is false, so a failed spawn stops the caller at its ASSERT.
  if (failed != 0) return -1;
  // Waits at most 1200 * 50 ms = 60 s. A child that exits early stays a zombie until waitpid, so
  // its pid can't be reused before the kill and its exit status is still returned.
  for (int i = 0; i < 1200 && !fs::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

double Seconds(const fs::path& media) {
  ReaderRun probe = RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                               ShellQuote(media.string()));
  // -1 fails the callers' "longer than 0.1 s" check when ffprobe can't read the file.
  return probe.status == 0 ? std::atof(probe.out.c_str()) : -1;
}

class StopBySignal : public ::testing::TestWithParam<int> {};

TEST_P(StopBySignal, AHeadlessRecordingIsFinishedAndTheRunEndsByTheSignal) {
  const int signal = GetParam();
  const fs::path dir = MakeTempDir("vkmag-stop");
  WriteArchive(StandardMagazine(), (dir / "mag").string());
  // The sole event lies so far ahead that the signal comes first.
  const std::string script = "999999 close\n";
  WriteFile((dir / "long.script").string(), Bytes(script.begin(), script.end()));
  const int status = RunAndStop(
      dir,
      {ReaderBinary(), "--headless", "--dir", (dir / "mag").string(), "--script",
       (dir / "long.script").string(), "--record", (dir / "run.mp4").string(), "/nointro"},
      signal, dir / "run.mp4.part");
  const std::string err = ReadText((dir / "err.txt").string());
  // WTERMSIG means something only after this holds; a program that caught the signal and exited
  // normally, even with 128 + signal, fails here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << err;
  EXPECT_EQ(WTERMSIG(status), signal) << err;
  EXPECT_NE(err.find("the recording holds everything up to it"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "run.mp4.part"));
  EXPECT_GT(Seconds(dir / "run.mp4"), 0.1) << err;
  fs::remove_all(dir);
}

TEST_P(StopBySignal, ATourIsFinishedAndEndsByTheSignal) {
  const int signal = GetParam();
  const fs::path dir = MakeTempDir("vkmag-stop");
  WriteArchive(StandardMagazine(), (dir / "mag").string());
  // At 600 seconds a page, the tour is still recording when the signal arrives.
  const int status = RunAndStop(dir,
                                {ToolBinary(), "tour", (dir / "mag").string(),
                                 (dir / "tour.mp4").string(), "--seconds-per-page", "600"},
                                signal, dir / "tour.mp4.part");
  const std::string err = ReadText((dir / "err.txt").string());
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << err;
  EXPECT_EQ(WTERMSIG(status), signal) << err;
  EXPECT_NE(err.find("holds what was recorded"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "tour.mp4.part"));
  EXPECT_GT(Seconds(dir / "tour.mp4"), 0.1) << err;
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Each, StopBySignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& row) {
                           return std::string(row.param == SIGINT    ? "sigint"
                                              : row.param == SIGTERM ? "sigterm"
                                                                     : "sighup");
                         });

}  // namespace
