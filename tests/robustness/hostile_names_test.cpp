// Names that carry commands or terminal codes, through the real toolkit: a magazine folder
// whose name holds a line end and a script line, and entries whose names hold escape
// sequences. Nothing of a name may become a script event, and nothing may reach the
// terminal as a control code.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "base/shell_quote.h"
#include "robust_run.h"
#include "test_magazine.h"

namespace {

namespace fs = std::filesystem;

bool HasControlCodes(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return true;
  return false;
}

TEST(HostileNames, AFolderNameNeverBecomesAScriptEvent) {
  const fs::path dir = MakeTempDir("vkmag-hostile-names");
  const fs::path magazine = dir / "mag\n1 shot planted.png\n# ";
  WriteArchive(StandardMagazine(), magazine.string());
  const fs::path script = dir / "tour.script";
  ReaderRun run =
      RunCommand("cd " + ShellQuote(dir.string()) + " && timeout 60 " + ShellQuote(ToolBinary()) +
                 " tour " + ShellQuote(magazine.string()) + " tour.mp4 --script-only");
  EXPECT_EQ(CrashOrSanitizerReport(run), "");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(HasControlCodes(run.err)) << run.err;
  std::istringstream lines(ReadText(script.string()));
  for (std::string line; std::getline(lines, line);) {
    const bool comment = !line.empty() && line[0] == '#';
    EXPECT_TRUE(comment || line.find("shot") == std::string::npos) << line;
    EXPECT_TRUE(line.empty() || line[0] == '#' || (line[0] >= '0' && line[0] <= '9')) << line;
  }
  // The reader runs the script as written: only the tour's own events, so no shot.
  ReaderRun played = RunReaderRobust(magazine.string(), ReadText(script.string()), {"/nointro"},
                                     "cd " + ShellQuote(dir.string()) + " && timeout 120");
  EXPECT_EQ(CrashOrSanitizerReport(played), "");
  EXPECT_FALSE(fs::exists(dir / "planted.png"));
  EXPECT_FALSE(fs::exists(magazine / "planted.png"));
  fs::remove_all(dir);
}

TEST(HostileNames, NamesReachTheTerminalAsPictures) {
  const fs::path dir = MakeTempDir("vkmag-hostile-names");
  MagazineFiles files = StandardMagazine();
  files["\x1b]0;x\x07.txt"] = {'h', 'i'};
  files["\x1b[2J.bin"] = {'h', 'o'};
  WriteDataFolder(files, (dir / "loose").string());
  const std::string tool = "timeout 60 " + ShellQuote(ToolBinary());
  const std::string loose = ShellQuote((dir / "loose").string());
  for (const std::string& command : {tool + " check " + loose, tool + " text " + loose,
                                     tool + " pack " + ShellQuote((dir / "a.dat").string()) + " " +
                                         ShellQuote((dir / "loose" / "data").string()) + "/*",
                                     tool + " list " + ShellQuote((dir / "a.dat").string())}) {
    SCOPED_TRACE(command);
    ReaderRun run = RunCommand(command);
    EXPECT_EQ(CrashOrSanitizerReport(run), "");
    EXPECT_FALSE(HasControlCodes(run.out)) << run.out;
    EXPECT_FALSE(HasControlCodes(run.err)) << run.err;
  }
  fs::remove_all(dir);
}

}  // namespace
