// Hostile settings files through the real reader, headless (which reads the file --config
// names and saves nothing): a pipe, a device, a folder or a file over the bound is refused
// in one line without waiting, the run goes on with the defaults, and the file is left as
// it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "robust_run.h"
#include "test_magazine.h"

namespace {

namespace fs = std::filesystem;

TEST(HostileSettings, ARunGoesOnWithoutTheFileAndLeavesItAsItWas) {
  const fs::path dir = MakeTempDir("vkmag-hostile-settings");
  WriteArchive(StandardMagazine(), (dir / "mag").string());
  const std::string big = std::string(70000, ';') + "\nfps = 30\n";
  struct Case {
    const char* name;
    std::function<std::string(const fs::path&)> make;  // the --config path
    const char* says;                                  // "" = nothing to say
  };
  const Case cases[] = {
      {"a pipe nobody writes",
       [](const fs::path& d) {
         EXPECT_EQ(mkfifo((d / "pipe.ini").c_str(), 0600), 0);
         return (d / "pipe.ini").string();
       },
       "a named pipe, not a regular file"},
      {"an endless device", [](const fs::path&) { return std::string("/dev/zero"); },
       "a device, not a regular file"},
      {"a folder",
       [](const fs::path& d) {
         fs::create_directory(d / "folder.ini");
         return (d / "folder.ini").string();
       },
       "a folder, not a regular file"},
      {"a file over the bound",
       [&](const fs::path& d) {
         std::ofstream(d / "big.ini") << big;
         return (d / "big.ini").string();
       },
       "bytes, more than the 65536 taken"},
      {"a key given twice",
       [](const fs::path& d) {
         std::ofstream(d / "twice.ini") << "fps = 20\nfps = 30\n";
         return (d / "twice.ini").string();
       },
       "fps is given again on line 2, which is the one used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string config = c.make(dir);
    ReaderRun run =
        RunReaderRobust((dir / "mag").string(), "2 key esc\n", {"--config", config}, "timeout 30");
    EXPECT_EQ(CrashOrSanitizerReport(run), "");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadText((dir / "big.ini").string()), big);
  fs::remove_all(dir);
}

}  // namespace
