// Hostile source folders and build outputs through the real `vkmag-tool build`: each row
// starts from the template's sources (built once, as an author would have it), does what an
// attacker handing over a folder could do, runs the tool, and checks the outcome: the exit
// status, what standard error names, and that nothing outside OUT was read, written or
// removed and the magazine in OUT is whole. No row may hang (each run has a time limit),
// end by a signal or leave a sanitizer report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/shell_quote.h"
#include "magazine/new_template.h"
#include "robust_run.h"
#include "test_magazine.h"

namespace {

namespace fs = std::filesystem;

struct Place {
  fs::path dir, src, out, outside;
};

void Append(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::app | std::ios::binary) << text;
}

void Write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::trunc | std::ios::binary) << text;
}

std::string Text(const fs::path& p) {
  return ReadText(p.string());
}

// The tool run as a user would, with a time limit so that a read that never ends fails the
// row instead of the suite; `prefix` goes before it (limits, a shell trap).
ReaderRun Tool(const Place& p, const std::string& args, const std::string& prefix = "") {
  std::string cmd = "cd " + ShellQuote(p.dir.string()) + " && " + prefix + " timeout 60 " +
                    ShellQuote(ToolBinary()) + " " + args;
  return RunCommand(cmd);
}

// Writes larger than `bytes` fail as on a full disk (EFBIG, the signal ignored).
std::string DiskHolding(uint64_t bytes) {
  return "trap '' XFSZ; prlimit --fsize=" + std::to_string(bytes) + " --";
}

class HostileBuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    templateDir_ = new fs::path(MakeTempDir("vkmag-hostile-template"));
    std::string error;
    ASSERT_TRUE(WriteMagazineTemplate((*templateDir_ / "src").string(), &error)) << error;
  }
  static void TearDownTestSuite() {
    fs::remove_all(*templateDir_);
    delete templateDir_;
  }
  void SetUp() override {
    p.dir = MakeTempDir("vkmag-hostile");
    p.src = p.dir / "src";
    p.out = p.dir / "out";
    p.outside = p.dir / "outside";
    fs::copy(*templateDir_ / "src", p.src, fs::copy_options::recursive);
    fs::create_directories(p.outside);
    Write(p.outside / "secret", "SECRET-NOT-FOR-THE-MAGAZINE");
    Write(p.outside / "a01.btm", "the user's own file");
  }
  void TearDown() override { fs::remove_all(p.dir); }

  ReaderRun Build(const std::string& options = "", const std::string& prefix = "") {
    return Tool(p, "build " + options + " src out", prefix);
  }
  void BuildOk(const std::string& options = "") {
    ReaderRun run = Build(options);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // Nothing outside OUT was touched; no secret reached OUT.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(Text(p.outside / "secret"), "SECRET-NOT-FOR-THE-MAGAZINE");
    EXPECT_EQ(Text(p.outside / "a01.btm"), "the user's own file");
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(p.out, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      EXPECT_EQ(Text(it->path()).find("SECRET-NOT"), std::string::npos) << it->path();
    }
  }
  // The magazine in OUT opens and checks sound.
  void ExpectSoundMagazine() {
    ReaderRun check = Tool(p, "check out");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }
  std::string StatePath() const { return (p.out / ".vkmag-build" / "state").string(); }

  Place p;
  static fs::path* templateDir_;
};
fs::path* HostileBuild::templateDir_ = nullptr;

void ExpectNoCrash(const ReaderRun& run) {
  EXPECT_EQ(CrashOrSanitizerReport(run), "");
  EXPECT_NE(run.status, 124) << "timed out: " << run.err;
}

// --- 1. every path followed stays where the user put it ---------------------------------

TEST_F(HostileBuild, StateNamingFilesOutsideOutRemovesNothingThere) {
  BuildOk("--loose");
  for (const std::string& name :
       {std::string("../../outside/secret"), (p.outside / "secret").string(), std::string(".."),
        std::string("a/../../x")})
    Append(StatePath(), "loose " + name + " 1 0000000000000000\n");
  ReaderRun run = Build();
  ExpectNoCrash(run);
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectOutsideUntouched();
  ExpectSoundMagazine();
}

TEST_F(HostileBuild, DataFolderThatIsALinkOutIsNeitherWrittenNorEmptied) {
  BuildOk("--loose");
  fs::remove_all(p.out / "data");
  fs::create_directory_symlink(p.outside, p.out / "data");
  ReaderRun archive = Build();  // would remove the loose files it wrote before
  ExpectNoCrash(archive);
  ReaderRun loose = Build("--loose");
  ExpectNoCrash(loose);
  EXPECT_NE(loose.status, 0);
  EXPECT_NE(loose.err.find("refusing to write there"), std::string::npos) << loose.err;
  ExpectOutsideUntouched();
}

TEST_F(HostileBuild, LinksInTheSourceFolderAreRefusedByName) {
  struct Case {
    const char* name;
    std::function<void(const Place&)> make;
    const char* refused;  // the path standard error must name
  };
  const Case cases[] = {
      {"a file linking out",
       [](const Place& q) {
         fs::create_symlink(q.outside / "secret", q.src / "leak");
         Append(q.src / "magazine.ini", "\n[files]\nleak.txt = leak\n");
       },
       "leak: a symbolic link"},
      {"a folder linking out on the path",
       [](const Place& q) {
         fs::create_directory_symlink(q.outside, q.src / "sub");
         Append(q.src / "magazine.ini", "\n[files]\nleak.txt = sub/secret\n");
       },
       "sub: a symbolic link"},
      {"a link inside the folder",
       [](const Place& q) {
         fs::create_symlink("total.txt", q.src / "again.txt");
         Append(q.src / "magazine.ini", "\n[files]\nagain.txt = again.txt\n");
       },
       "again.txt: a symbolic link"},
      {"the manifest itself",
       [](const Place& q) {
         fs::rename(q.src / "magazine.ini", q.outside / "magazine.ini");
         fs::create_symlink(q.outside / "magazine.ini", q.src / "magazine.ini");
       },
       "magazine.ini: a symbolic link"},
      {"the manifest linking to an endless device",
       [](const Place& q) {
         fs::remove(q.src / "magazine.ini");
         fs::create_symlink("/dev/zero", q.src / "magazine.ini");
       },
       "magazine.ini: a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.make(p);
    ReaderRun run = Build();
    ExpectNoCrash(run);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.refused), std::string::npos) << run.err;
    ExpectOutsideUntouched();
  }
}

// --- 2. the magazine is replaced in one step or not at all --------------------------------

TEST_F(HostileBuild, AFullDiskLeavesTheOldMagazineWhole) {
  struct Case {
    const char* first;
    const char* then;
  };
  const Case cases[] = {{"", "--loose"}, {"--loose", ""}, {"", ""}, {"--loose", "--loose"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("from '") + c.first + "' to '" + c.then + "'");
    TearDown();
    SetUp();
    BuildOk(c.first);
    std::string archive = Text(p.out / "vk_nerol.dat");
    std::string picture = Text(p.out / "data" / "bgrnd.btm");
    Write(p.src / "total.txt", "Changed.\n");
    ReaderRun run = Build(c.then, DiskHolding(20000));
    ExpectNoCrash(run);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(Text(p.out / "vk_nerol.dat"), archive);
    EXPECT_EQ(Text(p.out / "data" / "bgrnd.btm"), picture);
    ExpectSoundMagazine();
    // With room again, the build finishes what it started.
    BuildOk(c.then);
    ExpectSoundMagazine();
  }
}

// --- 3. the build verifies what it trusts --------------------------------------------------

TEST_F(HostileBuild, DamagedOutputOrCacheIsMadeAgain) {
  BuildOk();
  const std::string good = Text(p.out / "vk_nerol.dat");
  struct Case {
    const char* name;
    std::function<void(const Place&)> damage;
    bool loose;
  };
  const Case cases[] = {
      {"the archive cut short",
       [](const Place& q) { fs::resize_file(q.out / "vk_nerol.dat", 1000); }, false},
      {"a loose entry removed", [](const Place& q) { fs::remove(q.out / "data" / "help.vka"); },
       true},
      {"a loose entry changed", [](const Place& q) { Write(q.out / "data" / "a01.btm", "x"); },
       true},
      {"an archive beside the loose files",
       [](const Place& q) { Write(q.out / "vk_nerol.dat", "junk"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildOk(c.loose ? "--loose" : "");
    c.damage(p);
    ReaderRun run = Build(c.loose ? "--loose" : "");
    ExpectNoCrash(run);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("up to date"), std::string::npos) << run.err;
    ExpectSoundMagazine();
  }
  // A folder where the archive goes is the user's: named, and left there.
  BuildOk();
  fs::remove(p.out / "vk_nerol.dat");
  fs::create_directory(p.out / "vk_nerol.dat");
  ReaderRun folder = Build();
  ExpectNoCrash(folder);
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("out/vk_nerol.dat: Is a directory"), std::string::npos) << folder.err;
  EXPECT_TRUE(fs::is_directory(p.out / "vk_nerol.dat"));
  fs::remove(p.out / "vk_nerol.dat");

  // A cached entry that is not what was cached is made again, not packed.
  BuildOk();
  Write(p.out / ".vkmag-build" / "entries" / "a01.btm", "damaged");
  Write(p.src / "total.txt", "Thank you for reading.\n\n");
  BuildOk();
  ExpectSoundMagazine();
  Write(p.src / "total.txt", "Thank you for reading.\n");
  BuildOk();
  EXPECT_EQ(Text(p.out / "vk_nerol.dat"), good);
}

TEST_F(HostileBuild, EntriesNamedLikeTheBuildsOwnFilesKeepTheirContent) {
  Append(p.src / "magazine.ini", "\n[files]\nstate = total.txt\nfont1.cut = total.txt\n");
  BuildOk();
  BuildOk();  // the second reads them back from the cache
  Write(p.src / "total.txt", "Thank you for reading.\n\n");
  BuildOk();
  std::string incremental = Text(p.out / "vk_nerol.dat");
  fs::remove_all(p.out);
  BuildOk();
  EXPECT_EQ(Text(p.out / "vk_nerol.dat"), incremental);
}

// --- 4. every input a regular file of bounded size ----------------------------------------

TEST_F(HostileBuild, PipesDevicesFoldersAndHugeFilesAreRefusedByName) {
  struct Case {
    const char* name;
    std::function<void(const Place&)> make;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"the manifest a pipe",
       [](const Place& q) {
         fs::remove(q.src / "magazine.ini");
         ASSERT_EQ(mkfifo((q.src / "magazine.ini").c_str(), 0600), 0);
       },
       1, "magazine.ini: a named pipe, not a regular file"},
      {"the manifest a folder",
       [](const Place& q) {
         fs::remove(q.src / "magazine.ini");
         fs::create_directory(q.src / "magazine.ini");
       },
       1, "magazine.ini: a folder, not a regular file"},
      {"an entry's file a pipe",
       [](const Place& q) {
         ASSERT_EQ(mkfifo((q.src / "pipe").c_str(), 0600), 0);
         Append(q.src / "magazine.ini", "\n[files]\npipe.bin = pipe\n");
       },
       1, "pipe: a named pipe, not a regular file"},
      {"an entry's file a folder",
       [](const Place& q) {
         fs::create_directory(q.src / "dir");
         Append(q.src / "magazine.ini", "\n[files]\ndir.bin = dir\n");
       },
       1, "dir: a folder, not a regular file"},
      {"a 1 GiB sparse file",
       [](const Place& q) {
         Write(q.src / "huge.bin", "");
         fs::resize_file(q.src / "huge.bin", 1ull << 30);
         Append(q.src / "magazine.ini", "\n[files]\nhuge.bin = huge.bin\n");
       },
       1, "huge.bin: 1073741824 bytes, more than the"},
      {"a 1 GiB sparse picture",
       [](const Place& q) { fs::resize_file(q.src / "art" / "bgrnd.png", 1ull << 30); }, 1,
       "bgrnd.png: 1073741824 bytes, more than the"},
      {"the state file a pipe",
       [](const Place& q) {
         fs::create_directories(q.out / ".vkmag-build");
         ASSERT_EQ(mkfifo((q.out / ".vkmag-build" / "state").c_str(), 0600), 0);
       },
       0, ""},
      {"the archive a pipe",
       [](const Place& q) {
         fs::create_directories(q.out);
         ASSERT_EQ(mkfifo((q.out / "vk_nerol.dat").c_str(), 0600), 0);
       },
       0, ""},
      {"a cached entry a pipe",
       [](const Place& q) {
         fs::remove(q.out / ".vkmag-build" / "entries" / "a01.btm");
         ASSERT_EQ(mkfifo((q.out / ".vkmag-build" / "entries" / "a01.btm").c_str(), 0600), 0);
         Write(q.src / "total.txt", "Changed.\n");
       },
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (std::string(c.name).find("cached") != std::string::npos) BuildOk();
    c.make(p);
    ReaderRun run = Build();
    ExpectNoCrash(run);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    if (c.status == 0) ExpectSoundMagazine();
  }
}

// --- 5. no name reaches the terminal as control codes --------------------------------------

TEST_F(HostileBuild, NamesWithControlCodesReachTheTerminalAsPictures) {
  Append(p.src / "magazine.ini", "\n[files]\n\x1b]0;owned\x07.x = total.txt\n");
  ReaderRun run = Build();
  ExpectNoCrash(run);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\x07'), std::string::npos) << run.err;
}

}  // namespace
