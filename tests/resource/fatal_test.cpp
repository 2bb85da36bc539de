// A resource found nowhere, or found unusable, ends the run: status 1, one line on standard
// error naming the entry, nothing on standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive_fixture.h"
#include "release_all.h"
#include "resource/resource.h"

namespace {

// EXPECT_EXIT runs its statement in a child process, so loads and handler calls inside it leave
// the parent's resource_ as it was. The members are set up in the parent first, which lets both
// sides agree on the file for standard output.
class FatalTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_.WriteArchive("vk_nerol.dat", {{"here.btm", NoiseBytes(10, 1), -1}});
    // A loose file of zero bytes, which has to be treated as if it were not there.
    folder_.Write("data/empty.btm", {});
    resource_.SetFolder(folder_.str());
    ASSERT_EQ(resource_.Open("vk_nerol.dat"), 1);
    stdoutPath_ = (folder_.path() / "stdout.txt").string();
  }
  void TearDown() override { ReleaseAll(resource_); }
  // Run in the dying child: standard output goes to a file the parent reads afterwards.
  void CaptureStdout() {
    // An abort ends the child by signal or with a status other than 1, so a failed redirection
    // cannot pass for the expected exit.
    if (!std::freopen(stdoutPath_.c_str(), "w", stdout)) std::abort();
  }
  std::string CapturedStdout() {
    std::vector<uint8_t> bytes = folder_.Read("stdout.txt");
    return std::string(bytes.begin(), bytes.end());
  }
  ArchiveFolder folder_;
  CResource resource_;
  std::string stdoutPath_;
};

struct FatalCase {
  const char* label;
  const char* name;
  // A regular expression: the ^ and $ tie it to the whole output, so an extra line on standard
  // error fails the case, and the dots in names are escaped.
  const char* message;  // the whole line on standard error
};

// The empty file and the refused path give the same message as a name that is missing. The last
// name has 16 characters, and the message shows the 12 that were used for the search.
const FatalCase kFatalCases[] = {
    {"missing", "bgrnd.btm",
     "^vkmag: entry \"bgrnd\\.btm\" not found in the archive or in data/\n$"},
    {"empty_loose_file", "empty.btm",
     "^vkmag: entry \"empty\\.btm\" not found in the archive or in data/\n$"},
    {"unsafe_name", "../here.btm",
     "^vkmag: entry \"\\.\\./here\\.btm\" not found in the archive or in data/\n$"},
    {"long_name_shows_its_first_12", "abcdefghijklmnop",
     "^vkmag: entry \"abcdefghijkl\" not found in the archive or in data/\n$"},
};

class MissingEntryTest : public FatalTest, public testing::WithParamInterface<FatalCase> {};

// Load gives its caller no null to check. When neither source has the entry, it does not return.
TEST_P(MissingEntryTest, EndsTheRunWithStatus1) {
  EXPECT_EXIT(
      {
        CaptureStdout();
        resource_.Load(GetParam().name);
      },
      testing::ExitedWithCode(1), GetParam().message);
  EXPECT_EQ(CapturedStdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Fatal, MissingEntryTest, testing::ValuesIn(kFatalCases),
                         [](const testing::TestParamInfo<FatalCase>& param) {
                           return std::string(param.param.label);
                         });

// The folder does hold "here.btm", but inside the archive. In directory mode only data/ is
// searched, and the one file there is "empty.btm".
TEST_F(FatalTest, DirectoryModeWithNothingThereEndsTheRun) {
  CResource empty;
  empty.SetFolder(folder_.str());
  ASSERT_EQ(empty.Open(nullptr), 1);
  EXPECT_EXIT(empty.Load("here.btm"), testing::ExitedWithCode(1), "entry \"here\\.btm\" not found");
}

// The entry is found and loaded without trouble; FailEntry is for a caller that discovers
// afterwards that the content is unusable. The message therefore says damaged and not missing.
TEST_F(FatalTest, FailEntrySaysTheEntryIsDamaged) {
  resource_.Load("here.btm");
  EXPECT_EXIT(
      {
        CaptureStdout();
        resource_.FailEntry("here.btm");
      },
      testing::ExitedWithCode(1), "^vkmag: entry \"here\\.btm\" is damaged\n$");
  EXPECT_EQ(CapturedStdout(), "");
}

TEST_F(FatalTest, TheHandlerGetsTheNameAndTheReason) {
  resource_.SetFatalHandler([](const char* name, const char* reason) {
    std::fprintf(stderr, "handler [%s] [%s]\n", name, reason);
    // The status 7 shows that the handler ran before the default ending with status 1 could.
    std::exit(7);
  });
  EXPECT_EXIT(resource_.Load("gone.btm"), testing::ExitedWithCode(7),
              "handler \\[gone\\.btm\\] \\[not found in the archive or in data/\\]");
  // The same handler serves both ways to fail, and the reason text is what tells them apart.
  EXPECT_EXIT(resource_.FailEntry("here.btm"), testing::ExitedWithCode(7),
              "handler \\[here\\.btm\\] \\[is damaged\\]");
}

// SetFatalHandler also takes a handler with a single parameter, which then gets the name without
// the reason.
TEST_F(FatalTest, AHandlerThatOnlyWantsTheName) {
  resource_.SetFatalHandler([](const char* name) {
    std::fprintf(stderr, "only [%s]\n", name);
    std::exit(9);
  });
  EXPECT_EXIT(resource_.Load("gone.btm"), testing::ExitedWithCode(9), "only \\[gone\\.btm\\]");
}

// A handler may show a message and return, yet code behind Load or FailEntry must not go on
// without a usable entry. The object then ends the run itself with status 1. The empty pattern
// accepts any output.
TEST_F(FatalTest, AHandlerThatReturnsStillEndsTheRun) {
  resource_.SetFatalHandler([](const char*, const char*) {});
  EXPECT_EXIT(resource_.Load("gone.btm"), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(resource_.FailEntry("here.btm"), testing::ExitedWithCode(1), "");
}

}  // namespace
