/*
 * Builds small folder trees under a temporary root and asks CheckMagazinePath which folder to
 * read, or why the path is refused. The table covers the function called directly, one tree for
 * each row. The later tests cover an archive without read permission and the reader program
 * itself, whose exit status and standard error are compared. Each test makes its own root and
 * removes it at the end.
 */
#include "app/magazine_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "run_reader.h"
#include "test_magazine.h"

namespace {

namespace fs = std::filesystem;

// The count goes into the first four bytes, lowest byte first, and the rest stays zero.
// ArchiveHeader(5, 50) gives 05 00 00 00 and then 46 zero bytes. The second loop condition keeps
// the writes inside a buffer shorter than four bytes.
Bytes ArchiveHeader(uint32_t count, size_t totalBytes) {
  Bytes b(totalBytes, 0);
  for (int i = 0; i < 4 && i < static_cast<int>(totalBytes); ++i) b[i] = (count >> (8 * i)) & 0xFF;
  return b;
}

// A row sets either expected or error and leaves the other null; the test picks its branch by
// expected.
struct PathCase {
  const char* name;
  std::function<void(const std::string& root)> build;  // makes root/m (or not)
  const char* given;                                   // relative to root
  const char* expected;  // the folder to read (relative to root), or null when refused
  const char* error;     // what the one line must say after the path
};

const PathCase kCases[] = {
    {"FolderWithArchive",
     [](const std::string& r) { WriteFile(r + "/m/vk_nerol.dat", ArchiveHeader(1, 28)); }, "m", "m",
     nullptr},
    {"TheArchiveItselfNamesItsFolder",
     [](const std::string& r) { WriteFile(r + "/m/vk_nerol.dat", ArchiveHeader(1, 28)); },
     "m/vk_nerol.dat", "m", nullptr},
    {"DataFolderInAnyCase", [](const std::string& r) { WriteFile(r + "/m/DATA/bgrnd.btm", {1}); },
     "m", "m", nullptr},
    {"TruncatedArchiveBesideDataFallsBack",
     [](const std::string& r) {
       // Going by the message for five entries, 124 = 4 + 5 * 24, nine entries would need 220
       // bytes. The file has 10, yet the path is accepted because of the data folder beside it.
       WriteFile(r + "/m/vk_nerol.dat", ArchiveHeader(9, 10));
       WriteFile(r + "/m/data/bgrnd.btm", {1});
     },
     "m", "m", nullptr},
    {"Missing", [](const std::string&) {}, "m", nullptr, "m: no such file or folder"},
    {"EmptyFolder", [](const std::string& r) { fs::create_directories(r + "/m"); }, "m", nullptr,
     "m: the folder is empty"},
    {"NeitherArchiveNorData", [](const std::string& r) { WriteFile(r + "/m/readme.txt", {1}); },
     "m", nullptr, "m: holds neither vk_nerol.dat nor data/"},
    {"SomeOtherFile", [](const std::string& r) { WriteFile(r + "/m/readme.txt", {1}); },
     "m/readme.txt", nullptr, "m/readme.txt: not a magazine"},
    {"EmptyDataFolder", [](const std::string& r) { fs::create_directories(r + "/m/data"); }, "m",
     nullptr, "m/data: empty"},
    {"ArchiveCutInItsCount",
     [](const std::string& r) {
       // Shorter than the four bytes of the count itself, so no number of entries can be told.
       WriteFile(r + "/m/vk_nerol.dat", {3, 0});
     },
     "m", nullptr, "m/vk_nerol.dat: truncated (2 bytes"},
    {"ArchiveCutInItsDirectory",
     [](const std::string& r) { WriteFile(r + "/m/vk_nerol.dat", ArchiveHeader(5, 50)); }, "m",
     nullptr, "m/vk_nerol.dat: truncated (its 5 entries need 124 bytes, the file has 50)"},
    {"ArchiveOfNoEntries",
     [](const std::string& r) { WriteFile(r + "/m/vk_nerol.dat", ArchiveHeader(0, 4)); }, "m",
     nullptr, "m/vk_nerol.dat: damaged"},
    {"ArchiveIsAFolder",
     [](const std::string& r) { fs::create_directories(r + "/m/vk_nerol.dat"); }, "m", nullptr,
     "m: holds neither vk_nerol.dat nor data/"},
};

class MagazinePathCheck : public ::testing::TestWithParam<PathCase> {};

// The tree is built first, since most rows need it on disk before the path is checked.
TEST_P(MagazinePathCheck, NamesThePathAndWhatIsWrong) {
  const PathCase& c = GetParam();
  std::string root = MakeTempDir("vkmag-path");
  c.build(root);
  std::string dir, error;
  bool ok = CheckMagazinePath(root + "/" + c.given, &dir, &error);
  if (c.expected) {
    EXPECT_TRUE(ok) << error;
    // Comparing as fs::path goes element by element, so a doubled slash between folders makes no
    // difference.
    EXPECT_EQ(fs::path(dir), fs::path(root + "/" + c.expected));
  } else {
    EXPECT_FALSE(ok);
    // Position 0 means the message starts with the full path; text after the expected part is
    // allowed, which lets a row give only the beginning.
    EXPECT_EQ(error.find(root + "/" + c.error), 0u) << error;
    // The caller prints the message as one line, so it must not bring a line break of its own.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Paths, MagazinePathCheck, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MagazinePathCheckTest, AnUnreadableArchiveSaysSo) {
  // Root passes permission checks, so the refusal could not be provoked.
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  std::string root = MakeTempDir("vkmag-path");
  // One entry needs 4 + 24 = 28 bytes, so the size gives no reason to refuse and only the
  // permissions are left.
  WriteFile(root + "/vk_nerol.dat", ArchiveHeader(1, 28));
  fs::permissions(root + "/vk_nerol.dat", fs::perms::none);
  std::string dir, error;
  EXPECT_FALSE(CheckMagazinePath(root, &dir, &error));
  EXPECT_NE(error.find("cannot be read (Permission denied)"), std::string::npos) << error;
  fs::remove_all(root);
}

// The reader refuses before anything starts: exit 1, one line, nothing on standard output.
TEST(MagazinePathCheckTest, TheReaderRefusesAWrongPathWithOneLine) {
  std::string root = MakeTempDir("vkmag-path");
  ReaderRun run =
      RunCommand("SDL_AUDIODRIVER=dummy " + ReaderBinary() + " --headless " + root + "/nowhere");
  EXPECT_EQ(run.status, 1);
  // The whole of standard error is compared, so any extra line from a library fails the test too.
  EXPECT_EQ(run.err, "vkmag: " + root + "/nowhere: no such file or folder\n");
  EXPECT_TRUE(run.out.empty());
  fs::remove_all(root);
}

// Without a display the reader's one line is all there is on standard error: SDL's video
// probes are not started to print their own complaints first.
TEST(MagazinePathCheckTest, NoDisplayIsOneLineOfOurs) {
  std::string root = MakeTempDir("vkmag-path");
  WriteFile(root + "/vk_nerol.dat", ArchiveHeader(1, 28));
  // The three variables are removed from the child's environment only, so the result does not
  // depend on the desktop the tests run on.
  ReaderRun run = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                             ReaderBinary() + " " + root);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vkmag: no display: no X11 or Wayland display found (--headless runs without one)\n");
  fs::remove_all(root);
}

}  // namespace
