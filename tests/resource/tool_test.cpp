// vkmag-tool pack, list, extract and verify, run as the built program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "base/shell_quote.h"
#include "resource/resource.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct ToolRun {
  // -1 when the shell did not exit normally; a tool ended by a signal usually shows up as 128 plus
  // the signal number instead.
  int status;
  std::string out;
  std::string err;
};

std::string AsText(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Runs vkmag-tool inside `folder` with the given arguments.
ToolRun RunTool(ArchiveFolder& folder, const std::vector<std::string>& args) {
  // The tool starts inside the folder, so relative names in the arguments, and the two output
  // files below, all land there. If cd fails, && keeps the tool from running elsewhere.
  std::string command =
      "cd " + ShellQuote(folder.str()) + " && " + ShellQuote(VKMAG_BINARY_DIR "/vkmag-tool");
  // Each argument is quoted on its own, so a name such as a\b reaches the tool unchanged by the
  // shell.
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  // Left unquoted because the shell itself must act on the redirections.
  command += " >tool.out 2>tool.err";
  int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // The next run in the same folder overwrites both output files, so their text is copied into the
  // result now.
  run.out = AsText(folder.Read("tool.out"));
  run.err = AsText(folder.Read("tool.err"));
  return run;
}

struct Source {
  std::string path;  // relative to the folder
  Bytes data;
};

// The order matters: it becomes the entry order of the archive, and tests pick entries by index,
// such as 1 for text.txt and 5 for UPPER.BTM. The sizes are also repeated as literals in the list
// test, so a change here must be carried over there.
std::vector<Source> Sources() {
  return {
      {"in/noise.bin", NoiseBytes(5000, 3)},
      {"in/text.txt", RepeatedBytes(12000, "hello, magazine\n")},
      {"in/one", TextBytes("x")},
      {"in/twelve_chars", RepeatedBytes(300, "ab")},  // 12 characters exactly
      {"in/big.btm", RepeatedBytes(200000,
                                   "0123456789abcdef"
                                   "fedcba9876543210")},
      {"other/UPPER.BTM", NoiseBytes(64, 8)},
  };
}

// Packs the sources into a new mag.dat before each test, so no test depends on files another one
// left behind. Each test then reads that archive through CResource or another tool command.
class ToolRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> args = {"pack", "mag.dat"};
    for (const Source& source : Sources()) {
      folder_.Write(source.path, source.data);
      args.push_back(source.path);
    }
    ToolRun run = RunTool(folder_, args);
    // A fatal failure here makes the test framework skip the test body, so no test goes on with an
    // archive that failed to pack.
    ASSERT_EQ(run.status, 0) << run.err;
  }
  ArchiveFolder folder_;
};

TEST_F(ToolRoundTrip, TheReaderReadsEveryByteBack) {
  CResource resource;
  resource.SetFolder(folder_.str());
  ASSERT_EQ(resource.Open("mag.dat"), 1);
  ASSERT_EQ(resource.EntryCount(), static_cast<int>(Sources().size()));
  for (const Source& source : Sources()) {
    // Entries carry only the last part of the path: other/UPPER.BTM is looked up as UPPER.BTM.
    const std::string name = fs::path(source.path).filename().string();
    int size = 0;
    // The caller owns the returned block, which is freed as an array.
    std::unique_ptr<uint8_t[]> block(resource.ReadFromArchive(name.c_str(), &size));
    ASSERT_TRUE(block) << name;
    EXPECT_EQ(Bytes(block.get(), block.get() + size), source.data) << name;
  }
  // Packed only where that is smaller.
  EXPECT_EQ(resource.Entries()[0].flags, 0u);  // noise
  // Bit 0 marks a packed entry. Repeating text shrinks, while noise and a single byte would not,
  // so those are stored plain.
  EXPECT_EQ(resource.Entries()[1].flags, 1u);  // text
  EXPECT_EQ(resource.Entries()[2].flags, 0u);  // one byte
  EXPECT_EQ(resource.Entries()[4].flags, 1u);  // big
}

TEST_F(ToolRoundTrip, ListShowsEveryEntryAndATotal) {
  ToolRun run = RunTool(folder_, {"list", "mag.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  // A plain entry takes the same room as its data, hence 5000 twice and 100.0%. For packed
  // text.txt only the unpacked size is checked, so the test does not depend on how well the packer
  // does.
  EXPECT_NE(run.out.find("noise.bin     plain         5000        5000   100.0%"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("text.txt      packed       12000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("twelve_chars"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("UPPER.BTM"), std::string::npos) << run.out;
  // 5000 + 12000 + 1 + 300 + 200000 + 64 = 217365, the unpacked sizes added up.
  EXPECT_NE(run.out.find("6 entries     total       217365"), std::string::npos) << run.out;
}

TEST_F(ToolRoundTrip, ExtractWritesEveryByteBack) {
  // Nothing creates the out folder beforehand, so extract has to make it.
  ToolRun run = RunTool(folder_, {"extract", "mag.dat", "-C", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const Source& source : Sources()) {
    const std::string name = fs::path(source.path).filename().string();
    EXPECT_EQ(folder_.Read("out/" + name), source.data) << name;
  }
}

TEST_F(ToolRoundTrip, ExtractChosenNamesIgnoringCase) {
  // Here -C comes before the archive, elsewhere after it; both orders must work. The files written
  // take the spelling stored in the archive, not the one asked for: TEXT.TXT yields text.txt.
  ToolRun run = RunTool(folder_, {"extract", "-C", "some", "mag.dat", "TEXT.TXT", "upper.btm"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder_.Read("some/text.txt"), Sources()[1].data);
  EXPECT_EQ(folder_.Read("some/UPPER.BTM"), Sources()[5].data);
  EXPECT_FALSE(fs::exists(folder_.path() / "some/noise.bin"));

  run = RunTool(folder_, {"extract", "mag.dat", "nothere", "-C", "none"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no entry \"nothere\""), std::string::npos) << run.err;
}

TEST_F(ToolRoundTrip, VerifyPassesAWellMadeArchive) {
  ToolRun run = RunTool(folder_, {"verify", "mag.dat"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("6 entries, 0 damaged"), std::string::npos) << run.out;
}

// Builds an entry exactly as told, without checking that size agrees with the stored bytes, so
// that tests can make entries that contradict themselves. The packed size follows the stored bytes
// when bit 0 of flags is set and is 0 otherwise.
RawArchiveEntry Raw(const std::string& name, uint32_t flags, uint32_t size, const Bytes& stored) {
  RawArchiveEntry entry;
  entry.name = name;
  entry.flags = flags;
  entry.size = size;
  entry.packedSize = flags & 1 ? static_cast<uint32_t>(stored.size()) : 0;
  entry.stored = stored;
  return entry;
}

TEST(ToolVerify, ReportsEachDamagedEntry) {
  ArchiveFolder folder;
  const Bytes text = RepeatedBytes(1000, "abc");
  Bytes broken = LzoPack(text);
  // Without its last byte the stream is cut off before its end.
  broken.pop_back();
  // Two entries are sound and five are not. The stream in short unpacks to 1000 bytes but claims
  // 1001, empty has no data, GOOD repeats good apart from case, and past_end claims 99 bytes while
  // storing 3, with no entry after it. Placing fine behind damaged entries shows that verify
  // carries on.
  folder.WriteRawArchive("bad.dat",
                         {Raw("good", 0, 3, TextBytes("abc")), Raw("broken", 1, 1000, broken),
                          Raw("short", 1, 1001, LzoPack(text)), Raw("empty", 0, 0, {}),
                          Raw("GOOD", 0, 3, TextBytes("xyz")), Raw("fine", 1, 1000, LzoPack(text)),
                          Raw("past_end", 0, 99, TextBytes("abc"))});
  ToolRun run = RunTool(folder, {"verify", "bad.dat"});
  EXPECT_EQ(run.status, 1);
  for (const char* line : {"ok       good\n", "DAMAGED  broken: ", "DAMAGED  short: ",
                           "DAMAGED  empty: ", "DAMAGED  GOOD: same name as entry 0",
                           "ok       fine\n", "DAMAGED  past_end: ", "7 entries, 5 damaged"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
}

// The refused names hold a slash, a colon or are just two dots. The good entry comes last, so its
// file shows that a refusal does not stop the rest, though the exit status is still 1.
TEST(ToolExtract, NeverWritesOutsideTheFolder) {
  ArchiveFolder folder;
  folder.WriteRawArchive(
      "evil.dat", {Raw("../evil", 0, 4, TextBytes("evil")),
                   Raw("sub/evil", 0, 4, TextBytes("evil")), Raw("c:evil", 0, 4, TextBytes("evil")),
                   Raw("..", 0, 4, TextBytes("evil")), Raw("good", 0, 4, TextBytes("good"))});
  ToolRun run = RunTool(folder, {"extract", "evil.dat", "-C", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("refusing entry \"../evil\""), std::string::npos) << run.err;
  EXPECT_EQ(folder.Read("out/good"), TextBytes("good"));
  // This is where out/../evil would end up.
  EXPECT_FALSE(fs::exists(folder.path() / "evil"));
  EXPECT_FALSE(fs::exists(folder.path() / "out/sub"));
  EXPECT_FALSE(fs::exists(folder.path() / "out/c:evil"));
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder.path() / "out")) {
    written.push_back(entry.path().filename().string());
  }
  // The full listing also catches a refused entry written under some altered name.
  EXPECT_EQ(written, std::vector<std::string>{"good"});
}

struct PackErrorCase {
  // Becomes part of the test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  std::vector<Source> files;
  std::vector<std::string> args;  // after "pack"
  int status;
  const char* message;  // part of standard error
};

// Status 1 means the files were refused, 2 that the command line was incomplete. Rows that name an
// archive must call it a.dat, the name the test looks for afterwards. thirteen_char is one
// character over the limit that twelve_chars just meets in the round trip.
const PackErrorCase kPackErrors[] = {
    {"name_longer_than_12",
     {{"thirteen_char", TextBytes("x")}},
     {"a.dat", "thirteen_char"},
     1,
     "at most 12 characters"},
    {"duplicate_ignoring_case",
     {{"a/x.btm", TextBytes("x")}, {"b/X.BTM", TextBytes("y")}},
     {"a.dat", "a/x.btm", "b/X.BTM"},
     1,
     "case is ignored"},
    {"same_file_twice", {{"x.btm", TextBytes("x")}}, {"a.dat", "x.btm", "x.btm"}, 1, "same name"},
    {"empty_file", {{"e.btm", {}}}, {"a.dat", "e.btm"}, 1, "e.btm is empty"},
    {"missing_file", {}, {"a.dat", "nothere"}, 1, "cannot read nothere"},
    {"a_folder", {{"dir/x", TextBytes("x")}}, {"a.dat", "dir"}, 1, "cannot read dir"},
    {"backslash_in_name", {{"a\\b", TextBytes("x")}}, {"a.dat", "a\\b"}, 1, "cannot hold"},
    {"no_files", {}, {"a.dat"}, 2, "usage: vkmag-tool pack ARCHIVE FILE..."},
    {"nothing", {}, {}, 2, "usage: vkmag-tool pack ARCHIVE FILE..."},
};

class PackErrorTest : public testing::TestWithParam<PackErrorCase> {};

TEST_P(PackErrorTest, RefusesAndWritesNoArchive) {
  ArchiveFolder folder;
  for (const Source& file : GetParam().files) folder.Write(file.path, file.data);
  std::vector<std::string> args = {"pack"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  ToolRun run = RunTool(folder, args);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(folder.path() / "a.dat"));
}

INSTANTIATE_TEST_SUITE_P(Tool, PackErrorTest, testing::ValuesIn(kPackErrors),
                         [](const testing::TestParamInfo<PackErrorCase>& param) {
                           return std::string(param.param.label);
                         });

struct UsageCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  const char* message;  // part of standard error (2) or standard output (0)
};

// The folder is empty in these runs, so a.dat does not exist. That row still expects 2 rather than
// 1, which shows that the arguments are checked before the archive is opened.
const UsageCase kUsageCases[] = {
    {"no_command", {}, 2, "usage: vkmag-tool COMMAND"},
    {"unknown_command", {"frobnicate"}, 2, "unknown command \"frobnicate\""},
    {"help", {"--help"}, 0, "extract"},
    {"command_help", {"extract", "--help"}, 0, "usage: vkmag-tool extract ARCHIVE"},
    {"list_without_archive", {"list"}, 2, "usage: vkmag-tool list ARCHIVE"},
    {"list_with_two", {"list", "a", "b"}, 2, "usage: vkmag-tool list ARCHIVE"},
    {"verify_without_archive", {"verify"}, 2, "usage: vkmag-tool verify ARCHIVE"},
    {"extract_without_archive", {"extract"}, 2, "usage: vkmag-tool extract"},
    {"extract_dash_c_without_folder", {"extract", "a.dat", "-C"}, 2, "-C needs a folder"},
    {"list_missing_archive", {"list", "nothere.dat"}, 1, "not a readable archive"},
    {"verify_missing_archive", {"verify", "nothere.dat"}, 1, "not a readable archive"},
};

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, SaysHowToUseIt) {
  ArchiveFolder folder;
  ToolRun run = RunTool(folder, GetParam().args);
  EXPECT_EQ(run.status, GetParam().status);
  // Help that was asked for goes to standard output; every failure, with status 1 or 2, is
  // explained on standard error.
  const std::string& text = GetParam().status == 0 ? run.out : run.err;
  EXPECT_NE(text.find(GetParam().message), std::string::npos) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(Tool, UsageTest, testing::ValuesIn(kUsageCases),
                         [](const testing::TestParamInfo<UsageCase>& param) {
                           return std::string(param.param.label);
                         });

}  // namespace
