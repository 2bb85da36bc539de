/*
 * Runs the reader headless on a magazine folder with a scripted input, then lets a test turn the
 * exit status and standard error into a crash description, empty when there is none.
 */
#include "robust_run.h"

#include <filesystem>

#include "base/shell_quote.h"
#include "test_magazine.h"

namespace {}  // namespace

ReaderRun RunReaderRobust(const std::string& magazine, const std::string& script,
                          const std::vector<std::string>& args, const std::string& prefix) {
  // The script gets its own folder, so the magazine under test gains no extra file.
  std::string dir = MakeTempDir("vkmag-robust");
  std::string scriptPath = dir + "/script.txt";
  WriteFile(scriptPath, Bytes(script.begin(), script.end()));
  // The prefix stays unquoted so that the shell can split it into words.
  std::string cmd = "SDL_AUDIODRIVER=dummy LSAN_OPTIONS=suppressions=" +
                    ShellQuote(std::string(VKMAG_SOURCE_DIR) + "/scripts/lsan.supp") +
                    ":print_suppressions=0 " + prefix + " " + ShellQuote(ReaderBinary()) +
                    " --headless --dir " + ShellQuote(magazine) + " --script " +
                    ShellQuote(scriptPath);
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  ReaderRun run = RunCommand(cmd);
  std::filesystem::remove_all(dir);
  return run;
}

std::string CrashOrSanitizerReport(const ReaderRun& run) {
  // Shells report death by signal N as 128 + N: 139 gives signal 11.
  if (run.status >= 128) return "ended by signal " + std::to_string(run.status - 128);
  for (const char* mark : {"Sanitizer", "runtime error:", "LeakSanitizer"}) {
    if (run.err.find(mark) != std::string::npos)
      return "sanitizer report: " + run.err.substr(0, 2000);
  }
  return "";
}
