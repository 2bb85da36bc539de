// `vkmag-tool preview` as an author leaves it running: a saved change is rebuilt and the
// reader told; a change that does not build is told on the terminal and in the status the
// reader shows, the reader still running; ending the preview ends the reader and removes
// its temporary folder. The reader runs headless here; the window's side is measured in
// bench/authoring/preview_latency.sh.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/shell_quote.h"
#include "magazine/new_template.h"
#include "run_reader.h"
#include "test_magazine.h"

namespace fs = std::filesystem;

namespace {
// Waits up to 20 s for `ready`.
bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 400; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

fs::path PreviewFolder(const fs::path& temp) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(temp, ec))
    if (e.path().filename().string().rfind("vkmag-preview-", 0) == 0) return e.path();
  return {};
}

TEST(Preview, RebuildsOnSaveKeepsTheLastGoodVersionAndCleansUp) {
  fs::path dir = MakeTempDir("vkmag-preview-test"), temp = dir / "tmp", err = dir / "err.txt";
  fs::create_directories(temp);
  std::string error;
  ASSERT_TRUE(WriteMagazineTemplate((dir / "src").string(), &error)) << error;
  // A headless reader runs until its script's last line.
  std::ofstream(dir / "long.script") << "100000000 close\n";
  std::string command = "TMPDIR=" + ShellQuote(temp.string()) + " " + ShellQuote(ToolBinary()) +
                        " preview " + ShellQuote((dir / "src").string()) + " --headless --script " +
                        ShellQuote((dir / "long.script").string()) + " >/dev/null 2>" +
                        ShellQuote(err.string()) + " & echo $! > " +
                        ShellQuote((dir / "pid").string());
  ASSERT_EQ(std::system(command.c_str()), 0);
  int pid = std::stoi(ReadText((dir / "pid").string()));
  fs::path magazine;
  ASSERT_TRUE(WaitFor([&] {
    magazine = PreviewFolder(temp) / "magazine";
    return fs::exists(magazine / "data" / "mainmenu.vka");
  })) << ReadText(err.string());

  std::ofstream(dir / "src" / "docs" / "help.txt", std::ios::app) << "One line more.\n";
  ASSERT_TRUE(WaitFor([&] {
    return ReadText(err.string()).find("docs/help.txt changed: rebuilt") != std::string::npos;
  })) << ReadText(err.string());
  EXPECT_EQ(ReadText((magazine / "preview-status.txt").string()), "");

  std::ofstream(dir / "src" / "docs" / "help.txt", std::ios::app) << "{bogus}\n";
  ASSERT_TRUE(WaitFor([&] {
    return ReadText(err.string()).find("not built, the last good version stays") !=
           std::string::npos;
  })) << ReadText(err.string());
  std::string status = ReadText((magazine / "preview-status.txt").string());
  EXPECT_NE(status.find("docs/help.txt:"), std::string::npos) << status;
  EXPECT_NE(status.find("unknown tag {bogus}"), std::string::npos) << status;
  EXPECT_NE(ReadText(err.string()).find("unknown tag {bogus}"), std::string::npos);
  EXPECT_EQ(kill(pid, 0), 0) << "the preview ended:\n" << ReadText(err.string());

  kill(pid, SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return PreviewFolder(temp).empty(); })) << "left behind";
  EXPECT_TRUE(WaitFor([&] { return kill(pid, 0) != 0; }));
  fs::remove_all(dir);
}
}  // namespace
