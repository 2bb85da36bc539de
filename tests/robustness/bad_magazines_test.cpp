// Damaged magazines through the real reader, headless: each row builds a folder, runs the
// reader with /nointro and a short script, and checks the documented outcome (exit status,
// whether standard output is the closing text, what standard error names). No row may end
// by a signal or with a sanitizer report; under the ASan build the reader launched is the
// ASan one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "archive/archive_writer.h"
#include "robust_run.h"
#include "simple_vka.h"
#include "test_magazine.h"

namespace {

namespace fs = std::filesystem;

const char kClosing[] = "Thank you for reading.\r\n";
// Turns pages both ways, goes back, chooses songs, hovers the bar; never the exit button.
const char kWander[] =
    "1 move 500 300\n2 click left\n4 click left\n6 move 100 300\n7 click left\n"
    "8 key f1\n9 key f3\n10 move 150 70\n11 key backspace\n12 move 50 440\n14 move 400 200\n";
// Clicks link 0 of the main menu's first page: (100, 60)-(300, 80) on the screen.
const char kFirstLink[] = "1 move 150 70\n2 click left\n4 move 400 300\n";

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::vector<ArchiveInput> Inputs(const MagazineFiles& m, int compress) {
  std::vector<ArchiveInput> in;
  for (const auto& [name, bytes] : m) in.push_back({name, bytes, compress});
  return in;
}

// The main menu with its first page replaced (pages 2 and 3 stay).
Bytes MenuWithFirstPage(const SimplePage& first) {
  return SimpleVka("Main menu", {first,
                                 {2, "\x03Second page", {}, {}},
                                 {3, "\x04Third page", {{"pic2.btm", 20, 60, 1}}, {}}});
}

Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

struct BadMagazine {
  const char* name;
  std::function<void(MagazineFiles& m, const std::string& dir)> build;  // writes the folder
  const char* script;
  int status;
  bool closingText;           // stdout is the closing text; otherwise it must be empty
  const char* errNames;       // what stderr must name ("" = nothing is asked of it)
  const char* out = nullptr;  // stdout instead of the closing text
  // What `vkmag-tool check` must name on a line of its output (it then exits 1); null when
  // only a clean ending (0 or 1, no signal) is asked of it.
  const char* checkNames = nullptr;
};

const BadMagazine kRows[] = {
    {"MissingEntryNamedWithTerminalCodesIsShownNotSent",
     [](MagazineFiles& m, const std::string& dir) {
       m["mainmenu.vka"] = MenuWithFirstPage({1, "\x02Menu", {{"\x1b]0;x\x07.b", 20, 60, 1}}, {}});
       WriteArchive(m, dir);
     },
     kWander, 1, false, "entry \"\u2190]0;x\u2022.b\" not found"},
    {"PictureLargerThanAnyScreenIsADamagedEntry",
     [](MagazineFiles& m, const std::string& dir) {
       m["a02.btm"] = SolidPicture(5000, 2, 0x1234);
       WriteArchive(m, dir);
     },
     kWander, 1, false, "\"a02.btm\" is damaged", nullptr,
     "a02.btm: picture a02.btm is 5000x2, larger than the 4096x4096"},
    {"FramesThatTogetherOverfillTheCacheEndTheRunAndCheckSaysSo",
     [](MagazineFiles& m, const std::string& dir) {
       for (const char* n : {"a03.btm", "a04.btm", "a05.btm", "a06.btm", "a07.btm"})
         m[n] = SolidPicture(4000, 4000, 0);
       WriteArchive(m, dir);
     },
     kWander, 1, false, "would make the entries held at once more than the 128 MiB", nullptr,
     "more than the 128 MiB it allows"},
    {"ArchiveCutInsideItsDirectoryFallsBackToData",
     [](MagazineFiles& m, const std::string& dir) {
       WriteDataFolder(m, dir);
       WriteFile(dir + "/vk_nerol.dat", Cut(BuildArchive(Inputs(m, -1)), 4 + 24 * 3));
     },
     kWander, 0, true, ""},
    {"ArchiveCutInsideItsEntriesWithNothingLooseNamesAnEntry",
     [](MagazineFiles& m, const std::string& dir) {
       Bytes a = BuildArchive(Inputs(m, 0));
       WriteFile(dir + "/vk_nerol.dat", Cut(a, a.size() / 2));
     },
     kWander, 1, false, "vkmag: entry \"", nullptr, ""},
    {"HugeCountFallsBackToData",
     [](MagazineFiles& m, const std::string& dir) {
       WriteDataFolder(m, dir);
       WriteFile(dir + "/vk_nerol.dat",
                 BuildRawArchive(PrepareArchiveEntries(Inputs(m, -1)), 0x7FFFFFFF));
     },
     kWander, 0, true, ""},
    {"DamagedLzoStreamsAreReadFromTheLooseFilesBehindThem",
     [](MagazineFiles& m, const std::string& dir) {
       WriteDataFolder(m, dir);
       std::vector<RawArchiveEntry> raw = PrepareArchiveEntries(Inputs(m, 1));
       for (RawArchiveEntry& e : raw)
         for (size_t i = e.stored.size() / 3; i < e.stored.size(); ++i) e.stored[i] = 0xFF;
       WriteFile(dir + "/vk_nerol.dat", BuildRawArchive(raw));
     },
     kWander, 0, true, ""},
    {"PackedEntryClaimingTwoGigabytesIsReadFromItsLooseFile",
     [](MagazineFiles& m, const std::string& dir) {
       WriteDataFolder(m, dir);
       std::vector<RawArchiveEntry> raw = PrepareArchiveEntries(Inputs(m, 1));
       for (RawArchiveEntry& e : raw) e.size = 0x7FFFFFF0u;
       WriteFile(dir + "/vk_nerol.dat", BuildRawArchive(raw));
     },
     kWander, 0, true, ""},
    {"FixedPictureShorterThanItsHeaderEndsTheRun",
     [](MagazineFiles& m, const std::string& dir) {
       m["k_left.btm"] = Cut(m["k_left.btm"], 100);
       WriteArchive(m, dir);
     },
     kWander, 1, false, "\"k_left.btm\"", nullptr, "k_left.btm"},
    {"PagePictureShorterThanItsHeaderIsSkipped",
     [](MagazineFiles& m, const std::string& dir) {
       m["pic1.btm"] = Cut(m["pic1.btm"], 4 + 2 * 50 * 39);
       WriteArchive(m, dir);
     },
     kWander, 0, true, ""},
    // A 0 x 0 picture is a valid empty picture wherever it is drawn: the highlight shows
    // nothing, the page gets nothing.
    {"EmptyHighlightPictureIsValid",
     [](MagazineFiles& m, const std::string& dir) {
       m["help.btm"] = MakePicture(0, 0, nullptr);
       m["exit.btm"] = MakePicture(0, 7, nullptr);
       WriteArchive(m, dir);
     },
     "1 move 50 440\n2 click left\n4 move 400 200\n", 0, true, ""},
    {"EmptyPagePictureIsValid",
     [](MagazineFiles& m, const std::string& dir) {
       m["pic1.btm"] = MakePicture(0, 0, nullptr);
       WriteArchive(m, dir);
     },
     kWander, 0, true, ""},
    // ...but the lens needs a background of 640 x 399 pixels at least.
    {"EmptyBackgroundIsRefused",
     [](MagazineFiles& m, const std::string& dir) {
       m["bgrnd.btm"] = MakePicture(0, 0, nullptr);
       WriteArchive(m, dir);
     },
     kWander, 1, false, "\"bgrnd.btm\"", nullptr, "bgrnd.btm"},
    // A zero-byte entry cannot be loaded at all (an empty block is a failed allocation).
    {"ZeroByteEntryIsNotFound",
     [](MagazineFiles& m, const std::string& dir) {
       m["help.btm"] = Bytes{};
       WriteDataFolder(m, dir);
     },
     kWander, 1, false, "\"help.btm\" not found", nullptr, "help.btm"},
    {"DocumentOffsetsPastTheEndShowEmptyPages",
     [](MagazineFiles& m, const std::string& dir) {
       Bytes& doc = m["mainmenu.vka"];
       Put32(doc, 88 + 4, static_cast<uint32_t>(doc.size()) + 100);  // page 1's record
       Put32(doc, Get32(doc, 88 + 8 + 4), 0xFFFFFFF0u);              // page 2's text
       WriteArchive(m, dir);
     },
     kWander, 0, true, ""},
    {"PageMissingFromTheDirectoryIsEmpty",
     [](MagazineFiles& m, const std::string& dir) {
       Bytes& doc = m["mainmenu.vka"];
       Put32(doc, 88, 77);  // page 1 is now called 77
       WriteArchive(m, dir);
     },
     kWander, 0, true, ""},
    {"LinksPastTheFortiethAreIgnored",
     [](MagazineFiles& m, const std::string& dir) {
       SimplePage first{1, "\x02Many links", {}, {}};
       for (int i = 0; i < 41; ++i)
         first.links.push_back({i * 10, 200, i * 10 + 9, 220, 1, "article.vka"});
       first.links.back() =
           VkaLink{400, 250, 600, 280, 1, "nowhere.vka"};  // the 41st: never followed
       m["mainmenu.vka"] = MenuWithFirstPage(first);
       WriteArchive(m, dir);
     },
     "1 move 500 300\n2 click left\n4 move 55 250\n5 click left\n7 key backspace\n", 0, true, ""},
    {"TextRunningOffTheCanvasIsClipped",
     [](MagazineFiles& m, const std::string& dir) {
       std::string text = "\x04";
       for (int line = 0; line < 40; ++line)
         text += std::string(300, static_cast<char>('A' + line % 26)) + "\r";
       m["mainmenu.vka"] =
           MenuWithFirstPage({1, text, {{"pic1.btm", 620, 370, 0}, {"pic2.btm", -20, 0, 1}}, {}});
       WriteArchive(m, dir);
     },
     kWander, 0, true, ""},
    {"FontsOneGlyphLongDrawWhatTheyHold",
     [](MagazineFiles& m, const std::string& dir) {
       for (int f = 1; f <= 3; ++f) {
         m["font" + std::to_string(f) + ".vkf"] = Cut(TestFontSheet(f), 260);
         m["font" + std::to_string(f) + ".vks"] = Cut(TestFontWidths(f), 1);
       }
       WriteArchive(m, dir);
     },
     kWander, 0, true, ""},
    {"LensMapOfTenBytesEndsTheRun",
     [](MagazineFiles& m, const std::string& dir) {
       m["glass.gry"] = Cut(m["glass.gry"], 10);
       WriteArchive(m, dir);
     },
     kWander, 1, false, "\"glass.gry\"", nullptr, "glass.gry"},
    {"SongsThatAreNotXmStaySilent",
     [](MagazineFiles& m, const std::string& dir) {
       for (const char* song : {"morle.xm", "sparin.xm", "dulvaset.xm", "tinko.xm", "intro.xm"})
         m[song] = Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'};
       WriteArchive(m, dir);
     },
     "1 key f1\n2 key f2\n3 key f3\n4 key f4\n5 move 150 110\n6 click left\n8 key f5\n9 key f2\n",
     0, true, ""},
    {"ClosingTextWithoutZeroIsPrintedWhole",
     [](MagazineFiles& m, const std::string& dir) {
       m["total.txt"] = Bytes{'N', 'o', ' ', 'e', 'n', 'd'};
       WriteArchive(m, dir);
     },
     kWander, 0, false, "", "No end"},
    {"LinkNameWithDotDotIsFoundNowhere",
     [](MagazineFiles& m, const std::string& dir) {
       m["mainmenu.vka"] =
           MenuWithFirstPage({1, "Out", {}, {{100, 20, 300, 40, 1, "../help.vka"}}});
       WriteDataFolder(m, dir);
       WriteFile(dir + "/help.vka", m["help.vka"]);  // what the name would reach
     },
     kFirstLink, 1, false, "\"../help.vka\" not found", nullptr, "../help.vka"},
    {"LinkNameWithSlashIsFoundNowhere",
     [](MagazineFiles& m, const std::string& dir) {
       m["mainmenu.vka"] = MenuWithFirstPage({1, "Out", {}, {{100, 20, 300, 40, 1, "x/help.vka"}}});
       WriteDataFolder(m, dir);
       WriteFile(dir + "/data/x/help.vka", m["help.vka"]);
     },
     kFirstLink, 1, false, "\"x/help.vka\" not found", nullptr, "x/help.vka"},
    {"PictureNameWithSlashIsFoundNowhere",
     [](MagazineFiles& m, const std::string& dir) {
       m["mainmenu.vka"] = MenuWithFirstPage({1, "Pic", {{"p/pic1.btm", 10, 60, 0}}, {}});
       WriteDataFolder(m, dir);
       WriteFile(dir + "/data/p/pic1.btm", m["pic1.btm"]);
     },
     kWander, 1, false, "\"p/pic1.btm\" not found", nullptr, "p/pic1.btm"},
    {"PictureNameWithDotDotIsFoundNowhere",
     [](MagazineFiles& m, const std::string& dir) {
       m["mainmenu.vka"] = MenuWithFirstPage({1, "Pic", {{"../pic1.btm", 10, 60, 0}}, {}});
       WriteArchive(m, dir);
       WriteFile(dir + "/pic1.btm", m["pic1.btm"]);
     },
     kWander, 1, false, "\"../pic1.btm\" not found", nullptr, "../pic1.btm"},
};

class BadMagazines : public ::testing::TestWithParam<BadMagazine> {};

TEST_P(BadMagazines, EndAsDocumented) {
  const BadMagazine& row = GetParam();
  MagazineFiles m = StandardMagazine();
  std::string dir = MakeTempDir("vkmag-bad");
  row.build(m, dir);
  ReaderRun run = RunReaderRobust(dir, row.script, {"/nointro"});
  ReaderRun check = RunCommand("'" + ToolBinary() + "' check '" + dir + "'");
  fs::remove_all(dir);

  EXPECT_LT(check.status, 128) << "vkmag-tool check ended by a signal";
  EXPECT_TRUE(check.status == 0 || check.status == 1) << check.status << " " << check.err;
  if (row.checkNames) {
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_NE(check.out.find(row.checkNames), std::string::npos) << check.out;
  }

  EXPECT_EQ(CrashOrSanitizerReport(run), "");
  EXPECT_EQ(run.status, row.status) << run.err;
  if (row.out) {
    EXPECT_EQ(run.out, row.out);
  } else if (row.closingText) {
    EXPECT_EQ(run.out, kClosing);
  } else {
    EXPECT_EQ(run.out, "") << "a failed run prints nothing on standard output";
  }
  for (const std::string* text : {&run.err, &check.out, &check.err})
    for (unsigned char c : *text)
      EXPECT_FALSE((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
          << "a control code: " << *text;
  if (row.status != 0) {
    EXPECT_NE(run.err.find(row.errNames), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Reader, BadMagazines, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<BadMagazine>& row) {
                           return row.param.name;
                         });

// Found by fuzzing the script parser: a line holding only vertical tabs or form feeds was
// not trimmed as blank, yet split into no words, and the parser read its first word from
// an empty list (a crash before the run started). Such a line is now a blank line.
TEST(ScriptFindings, LineOfOnlyVerticalTabsDoesNotCrash) {
  MagazineFiles m = StandardMagazine();
  std::string dir = MakeTempDir("vkmag-bad");
  WriteArchive(m, dir);
  ReaderRun run = RunReaderRobust(dir, "\n  \v  \n1 move 10 10\n", {"/nointro"});
  fs::remove_all(dir);
  EXPECT_EQ(CrashOrSanitizerReport(run), "");
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
