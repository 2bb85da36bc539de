// Running a command line through the POSIX shell, for the tests that start the programs.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "base/shell_quote.h"
#include "run_reader.h"
#include "test_magazine.h"

const char kProgramSuffix[] = "";

namespace {
// A reader started by a test reads and writes the settings of the build, never those of the
// person running the tests.
const bool g_ownSettings = [] {
  const std::string folder = std::string(VKMAG_BINARY_DIR) + "/test-config";
  return setenv("XDG_CONFIG_HOME", folder.c_str(), 1) == 0;
}();
}  // namespace

ReaderRun RunCommand(const std::string& command) {
  std::string dir = MakeTempDir("vkmag-run");
  std::string out = dir + "/out", err = dir + "/err";
  std::string full = command + " > " + ShellQuote(out) + " 2> " + ShellQuote(err) + " < /dev/null";
  int raw = std::system(full.c_str());
  ReaderRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  run.out = ReadText(out);
  run.err = ReadText(err);
  std::filesystem::remove_all(dir);
  return run;
}
