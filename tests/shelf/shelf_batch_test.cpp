// check, export and tour given a shelf: one run per magazine, a table of those that failed.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/shell_quote.h"
#include "run_reader.h"
#include "test_magazine.h"

namespace {

namespace fs = std::filesystem;

class ShelfBatch : public testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir("vkmag-batch");
    WriteArchive(StandardMagazine(), root_ + "/shelf/good");
    WriteArchive(StandardMagazine(), root_ + "/shelf/series/also-good");
    // The first 60 bytes keep the archive's file name, so the folder still counts as a magazine
    // but fails when it is checked.
    Bytes cut = ReadFile(root_ + "/shelf/good/vk_nerol.dat");
    cut.resize(60);
    WriteFile(root_ + "/shelf/series/broken/vk_nerol.dat", cut);
  }
  void TearDown() override { fs::remove_all(root_); }
  // The arguments go to the shell as they are, so callers quote each path themselves.
  ReaderRun Tool(const std::string& args) {
    return RunCommand(ShellQuote(ToolBinary()) + " " + args);
  }
  std::string root_;
};

TEST_F(ShelfBatch, CheckRunsEveryMagazineAndTablesTheOneThatFailed) {
  ReaderRun run = Tool("check " + ShellQuote(root_ + "/shelf") + " -j 2");
  // One failure sets the status to 1 but does not stop the run: the other two magazines are still
  // counted as done.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("3 magazines, 2 done, 1 failed"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("series/broken"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("also-good "), std::string::npos) << "only failures are tabled";
}

TEST_F(ShelfBatch, ExportWritesEachMagazineUnderItsPath) {
  // With the damaged magazine gone, a status of 0 can be expected.
  fs::remove_all(root_ + "/shelf/series/broken");
  ReaderRun run = Tool("export " + ShellQuote(root_ + "/shelf") + " " + ShellQuote(root_ + "/out"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(root_ + "/out/good/index.html"));
  EXPECT_TRUE(fs::exists(root_ + "/out/series/also-good/index.html"));
}

TEST_F(ShelfBatch, TourWritesOneScriptPerMagazine) {
  fs::remove_all(root_ + "/shelf/series/broken");
  ReaderRun run = Tool("tour " + ShellQuote(root_ + "/shelf") + " " +
                       ShellQuote(root_ + "/tours.mkv") + " --script-only");
  EXPECT_EQ(run.status, 0) << run.err;
  // The output name without its extension becomes a folder, and the scripts in it follow the
  // shelf's own layout.
  EXPECT_TRUE(fs::exists(root_ + "/tours/good.script"));
  EXPECT_TRUE(fs::exists(root_ + "/tours/series/also-good.script"));
}

TEST_F(ShelfBatch, AJobCountOutOfRangeIsAUsageError) {
  // Zero, not a number, and no value at all. Status 2 keeps a wrong command line apart from the 1
  // of a failed magazine.
  for (const char* jobs : {"-j 0", "-j x", "-j"}) {
    ReaderRun run = Tool("check " + ShellQuote(root_ + "/shelf") + " " + jobs);
    EXPECT_EQ(run.status, 2) << jobs << ": " << run.err;
  }
}

}  // namespace
