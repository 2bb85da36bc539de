// Making a magazine as an author does: `new`, `build`, the reader, `check`, `export`; the
// manifest's faults reported where they are; the sample magazine made the same way.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/reader_entries.h"
#include "base/shell_quote.h"
#include "magazine/entry_guide.h"
#include "magazine/magazine_build.h"
#include "magazine/magazine_check.h"
#include "magazine/magazine_index.h"
#include "magazine/new_template.h"
#include "png_read.h"
#include "run_reader.h"
#include "test_magazine.h"

namespace fs = std::filesystem;

namespace {

// Binary mode writes line ends exactly as given, which the CRLF manifest further down depends on.
// An existing file is replaced, not added to.
bool WriteTextFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// Paths become words of a shell command line, so they must be quoted before they are joined to it.
std::string Quote(const fs::path& p) {
  return ShellQuote(p.string());
}

// The 1-based line of `path` that holds `text`, or 0.
int LineOf(const fs::path& path, const std::string& text) {
  std::ifstream in(path);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find(text) != std::string::npos) return n;
  return 0;
}

// Changes the first match only, so from must be long enough to pick out the right place: "size =
// 10\ncolour = 8fd8ff" names one font's size where "size = 10" alone might meet another's. A
// failed ASSERT leaves this helper but not the test that called it.
void Replace(const fs::path& path, const std::string& from, const std::string& to) {
  std::string s = ReadText(path);
  size_t at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
  ASSERT_TRUE(WriteTextFile(path, s));
}

// Joins the problems in the form the user would see, one a line, so a test can search them all at
// once.
std::string Problems(const BuildReport& r) {
  std::string all;
  for (const BuildProblem& p : r.problems) all += FormatProblem(p) + "\n";
  return all;
}

// Each test starts from a newly written template in src and builds it into out. The output folder
// is kept between the builds of one test, which is what lets a test look at what a second build
// reuses or removes.
class Template : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir("vkmag-authoring");
    source = dir / "src";
    out = dir / "out";
    std::string error;
    ASSERT_TRUE(WriteMagazineTemplate(source.string(), &error)) << error;
  }
  void TearDown() override { fs::remove_all(dir); }
  // The report is the return value and the success flag goes to ok, so a test must look at ok
  // before the next Build overwrites it.
  BuildReport Build(bool loose = false) {
    BuildReport report;
    BuildOptions options;
    options.loose = loose;
    ok = BuildMagazine(source.string(), out.string(), options, &report);
    return report;
  }
  fs::path dir, source, out;
  bool ok = false;
};

// new, then build, then the reader shows the template's contents page first, check finds
// nothing and export writes the web edition.
TEST_F(Template, NewBuildReadCheckExport) {
  ReaderRun made = RunCommand(ShellQuote(ToolBinary()) + " new " + Quote(dir / "cli"));
  ASSERT_EQ(made.status, 0) << made.err;
  ReaderRun built = RunCommand(ShellQuote(ToolBinary()) + " build " + Quote(dir / "cli") + " " +
                               Quote(dir / "mag"));
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.err.find("checked sound"), std::string::npos) << built.err;
  EXPECT_EQ(built.err.find("warning"), std::string::npos) << built.err;

  fs::path shot = dir / "first.png", rendered = dir / "render.png";
  ReaderRun run = RunReaderHeadless((dir / "mag").string(), "1 shot " + shot.string() + "\n",
                                    {"/nointro", "/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Thank you for reading."), std::string::npos) << run.out;
  ReaderRun render = RunCommand(ShellQuote(ToolBinary()) + " render " + Quote(dir / "mag") +
                                " mainmenu.vka 1 " + Quote(rendered));
  ASSERT_EQ(render.status, 0) << render.err;
  RgbImage a, b;
  ASSERT_TRUE(ReadPngRgb(shot.string(), &a));
  ASSERT_TRUE(ReadPngRgb(rendered.string(), &b));
  int differing = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool underPointer = x >= 250 && x < 270 && y >= 250 && y < 272;
      if (!underPointer && a.at(x, y) != b.at(x, y)) ++differing;
    }
  EXPECT_EQ(differing, 0) << "the first frame is not the contents page";

  ReaderRun check = RunCommand(ShellQuote(ToolBinary()) + " check " + Quote(dir / "mag"));
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  ReaderRun web = RunCommand(ShellQuote(ToolBinary()) + " export " + Quote(dir / "mag") + " " +
                             Quote(dir / "web"));
  ASSERT_EQ(web.status, 0) << web.err;
  std::string index = ReadText(dir / "web" / "index.html");
  EXPECT_NE(index.find("<title>My first magazine</title>"), std::string::npos) << index;
  EXPECT_NE(index.find("(help.vka, 1 page)"), std::string::npos) << index;
  EXPECT_NE(index.find("(mainmenu.vka, 2 pages)"), std::string::npos) << index;
  EXPECT_TRUE(fs::exists(dir / "web" / "mainmenu-2.png"));
}

TEST_F(Template, EveryEntryIsThereAndLooseBuildsToo) {
  Build(true);
  ASSERT_TRUE(ok);
  // The guide's list says which names must exist, so an entry added there is checked here without
  // a change.
  for (const EntryGuide& g : EntryGuides())
    EXPECT_TRUE(fs::exists(out / "data" / g.name)) << g.name;
  EXPECT_FALSE(fs::exists(out / "vk_nerol.dat"));
  // Built again into an archive, the loose files of before do not linger behind it.
  Build(false);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(fs::exists(out / "vk_nerol.dat"));
  // One loose file stands for the rest: it was written by the first build and has to be gone after
  // the second.
  EXPECT_FALSE(fs::exists(out / "data" / "bgrnd.btm"));
}

// Runs build after build over the same output folder and counts the entries made each time. It
// goes from a full build, through no change, one text and one font size, back to the first
// sources.
TEST_F(Template, ASecondBuildDoesNothingAndAChangeRemakesOnlyWhatDependsOnIt) {
  BuildReport first = Build();
  ASSERT_TRUE(ok) << Problems(first);
  EXPECT_EQ(first.made, 54);
  // Kept as bytes for the comparison at the end, because the builds in between overwrite the
  // archive.
  std::string archive = ReadText(out / "vk_nerol.dat");

  BuildReport again = Build();
  ASSERT_TRUE(ok);
  EXPECT_TRUE(again.upToDate);
  EXPECT_EQ(again.made, 0);
  // With nothing made there is nothing to pack either, so the archive is left as it is.
  EXPECT_FALSE(again.packed);

  ASSERT_TRUE(WriteTextFile(source / "total.txt", "Goodbye.\n"));
  BuildReport text = Build();
  ASSERT_TRUE(ok) << Problems(text);
  // Nothing else is made from this text, so one entry is remade, but the archive that holds it has
  // to be packed again.
  EXPECT_EQ(text.made, 1);
  EXPECT_TRUE(text.packed);

  // A font's size changes its advances, so the documents (their link rectangles) follow it.
  Replace(source / "magazine.ini", "size = 10\ncolour = 8fd8ff", "size = 8\ncolour = 8fd8ff");
  BuildReport font = Build();
  ASSERT_TRUE(ok) << Problems(font);
  EXPECT_EQ(font.made, 2 + 4);  // font3.vkf, font3.vks and the four documents

  // Back to the first sources: the first archive, byte for byte.
  Replace(source / "magazine.ini", "size = 8\ncolour = 8fd8ff", "size = 10\ncolour = 8fd8ff");
  // The text must be exactly what the template wrote, or the archives could not match below.
  ASSERT_TRUE(WriteTextFile(source / "total.txt", "Thank you for reading.\n"));
  Build();
  ASSERT_TRUE(ok);
  // Equal bytes show that the archive follows from the sources alone, not from the builds that
  // came before or what they left behind.
  EXPECT_EQ(ReadText(out / "vk_nerol.dat"), archive);
}

// Each fault of the sources is told at its file and line.
TEST_F(Template, ManifestFaultsNameTheirFileAndLine) {
  struct Case {
    const char* what;
    fs::path file;  // relative to the source folder
    std::string from, to;
    std::string expected;  // "FILE:LINE: " is put in front from where `to` landed
    std::string marker;    // the text of the line the problem is on
    int column = 0;        // when the problem names one: "FILE:LINE:COLUMN: "
  };
  const Case cases[] = {
      {"missing font file", "magazine.ini", "file = DejaVuSans-Bold.ttf", "file = fonts/Bold.ttf",
       "no such file fonts/Bold.ttf", "fonts/Bold.ttf"},
      {"unknown key", "magazine.ini", "colour = ffbe4a", "colour = ffbe4a\nweight = bold",
       "unknown key 'weight' in [font2]", "weight"},
      {"bad colour", "magazine.ini", "colour = 8fd8ff", "colour = 8fd8fg",
       "[font3] colour = 8fd8fg: a colour is six hex digits, RRGGBB", "8fd8fg"},
      {"document naming a missing picture", "docs/help.txt", "@page 1",
       "@page 1\n@pic logo.btm 400 100 keyed", "picture logo.btm is not in the magazine",
       "@pic logo.btm"},
      {"document linking to a missing document", "docs/credits.txt", "{f3}{link mainmenu.vka 1}",
       "{f3}{link story.vka 1}", "document story.vka is not in the magazine", "story.vka", 5},
      {"a misspelt document", "docs/credits.txt", "{f3}{link mainmenu.vka 1}",
       "{f3}{link mainmenu.vak 1}",
       "document mainmenu.vak is not in the magazine (did you mean 'mainmenu.vka'?)",
       "mainmenu.vak", 5},
      {"a link to a page the document lacks", "docs/credits.txt", "{f3}{link mainmenu.vka 1}",
       "{f3}{link mainmenu.vka 9}", "mainmenu.vka has no page 9 (its pages: 1, 2)",
       "mainmenu.vka 9", 5},
      {"a curly quote", "docs/credits.txt", "{f3}{link mainmenu.vka 1}",
       "It\xE2\x80\x99s {f3}{link mainmenu.vka 1}",
       "'\xE2\x80\x99' has no code page 437 character; write ''' instead", "It\xE2\x80\x99s", 3},
      {"an absolute path to a system font", "magazine.ini", "file = DejaVuSans-Bold.ttf",
       "file = /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
       "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf: a path inside the source folder is "
       "needed (no '..', not absolute); write file = DejaVuSans-Bold.ttf, which is found in the "
       "system's font folders",
       "/usr/share/fonts"},
      {"keyed picture without alpha", "magazine.ini", "bgrnd.btm = art/bgrnd.png",
       "bgrnd.btm = art/bgrnd.png keyed",
       "bgrnd.btm: keyed, but art/bgrnd.png has no transparent pixel",
       "bgrnd.btm = art/bgrnd.png keyed"},
      {"picture in the wrong section", "magazine.ini", "[songs]", "[songs]\nlogo.btm = art/a01.png",
       "logo.btm: a song ends in .xm", "logo.btm"},
      {"unknown section", "magazine.ini", "[text]", "[txt]", "unknown section [txt]", "[txt]"},
      {"a misspelt key", "magazine.ini", "colour = ffbe4a", "colour = ffbe4a\nsise = 12",
       "unknown key 'sise' in [font2] (known: file, size, colour, shadow, matte, baseline, "
       "threshold, spacing, fit) (did you mean 'size'?)",
       "sise"},
      {"a misspelt section", "magazine.ini", "[text]", "[pictres]",
       "unknown section [pictres] (known: [magazine] [font1] [font2] [font3] [pictures] [songs] "
       "[documents] [text] [files]) (did you mean 'pictures'?)",
       "[pictres]"},
      {"a font key given twice", "magazine.ini", "colour = ffbe4a",
       "colour = ffbe4a\ncolor = 000000", "[font2] colour is given twice (first on line ",
       "color = 000000"},
      {"entry given twice", "magazine.ini", "[text]", "[text]\nHELP.vka = docs/help.txt",
       "HELP.vka is given twice", "HELP.vka"},
      {"text outside the page", "docs/music.txt", "{f2}The music room",
       "{f2}The music room" + std::string(70, 'M'), "text runs outside the page on the right",
       "The music roomMM"},
      {"a path leaving the folder", "magazine.ini", "total.txt = total.txt",
       "total.txt = ../total.txt", "../total.txt: a path inside the source folder is needed",
       "../total.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path file = source / c.file;
    std::string before = ReadText(file);
    Replace(file, c.from, c.to);
    BuildReport report = Build();
    EXPECT_FALSE(ok);
    std::string expected = c.file.string() + ":" + std::to_string(LineOf(file, c.marker)) +
                           (c.column ? ":" + std::to_string(c.column) : "") + ": " + c.expected;
    std::string all = Problems(report);
    EXPECT_NE(all.find(expected), std::string::npos) << "want " << expected << "\ngot\n" << all;
    ASSERT_TRUE(WriteTextFile(file, before));
  }
  Build();
  EXPECT_TRUE(ok);
}

// A character the outline font lacks is named where a page draws it with that font: the
// font's build keeps what its face lacked (DejaVu Serif has no peseta sign).
TEST_F(Template, AGlyphTheOutlineFontLacksIsNamedWhereItIsDrawn) {
  std::string ini = ReadText(source / "magazine.ini");
  size_t font3 = ini.find("[font3]");
  ASSERT_NE(font3, std::string::npos);
  size_t file = ini.find("file = DejaVuSans.ttf", font3);
  ASSERT_NE(file, std::string::npos);
  ini.replace(file, std::strlen("file = DejaVuSans.ttf"), "file = DejaVuSerif.ttf");
  ASSERT_TRUE(WriteTextFile(source / "magazine.ini", ini));
  Replace(source / "docs" / "help.txt", "@page 1\n",
          "@page 1\n{f1}Pesetas: \xE2\x82\xA7 {f3}\xE2\x82\xA7\n");
  BuildReport report = Build();
  EXPECT_FALSE(ok);
  std::string all = Problems(report);
  int line = LineOf(source / "docs" / "help.txt", "Pesetas");
  EXPECT_NE(all.find("docs/help.txt:" + std::to_string(line) +
                     ":20: '\xE2\x82\xA7' is not in the outline font of font 3"),
            std::string::npos)
      << all;
  EXPECT_EQ(all.find(":14: '"), std::string::npos) << "font 1 has it:\n" << all;
}

// A font too wide for the pages is the cause of every line that runs off them: one message,
// at the font's size, with the places.
TEST_F(Template, AFontTooLargeForThePagesIsToldOnceAsItsCause) {
  std::string ini = ReadText(source / "magazine.ini");
  size_t size = ini.find("size = ", ini.find("[font1]"));
  ASSERT_NE(size, std::string::npos);
  ini.replace(size, ini.find('\n', size) - size, "size = 30");
  ASSERT_TRUE(WriteTextFile(source / "magazine.ini", ini));
  BuildReport report = Build();
  EXPECT_FALSE(ok);
  std::string all = Problems(report);
  std::string cause =
      "magazine.ini:" + std::to_string(LineOf(source / "magazine.ini", "size = 30")) +
      ": [font1] at 30 px: ";
  EXPECT_NE(all.find(cause), std::string::npos) << all;
  EXPECT_NE(all.find("lines run off the page on the right (docs/"), std::string::npos) << all;
  EXPECT_EQ(all.find("text runs outside the page on the right (font 1"), std::string::npos) << all;
}

// An entry the reader needs and the manifest does not give is explained with its fix.
TEST_F(Template, AMissingEntryComesWithItsFix) {
  // The newline is removed with the text, so no empty line is left behind.
  Replace(source / "magazine.ini", "balls.btm = art/balls.png\n", "");
  BuildReport report = Build();
  EXPECT_FALSE(ok);
  std::string all = Problems(report);
  // The message names the manifest without a line number, as an entry that is not there has no
  // line. It says which section to add it to and what the picture is for.
  EXPECT_NE(all.find("magazine.ini: balls.btm: picture balls.btm is missing; add 'balls.btm = "
                     "PNG' to [pictures]: what the glass lens shows"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("docs/making-a-magazine.md"), std::string::npos) << all;
}

// Checked from both sides: every name the reader asks for has a guide, and the equal counts leave
// no room for a guide nobody asks for, as long as no name is repeated.
TEST(EntryGuide, CoversEveryEntryTheReaderAsksFor) {
  std::vector<std::string> wanted;
  for (const ReaderEntry& e : ReaderEntries()) wanted.push_back(e.name);
  for (const std::string& n : wanted) EXPECT_NE(FindEntryGuide(n), nullptr) << n;
  EXPECT_EQ(EntryGuides().size(), wanted.size());
  // A problem that begins with a known entry gets the guide's advice added. One about a file
  // without a guide, such as story.vka, comes back unchanged.
  std::string line = ExplainCheckProblem("balls.btm: picture balls.btm is missing");
  EXPECT_NE(line.find("at least 640x320"), std::string::npos) << line;
  EXPECT_EQ(ExplainCheckProblem("story.vka page 2: x"), "story.vka page 2: x");
}

TEST(EntryGuide, NewRefusesAFolderThatHoldsSomething) {
  fs::path dir = MakeTempDir("vkmag-new");
  ASSERT_TRUE(WriteTextFile(dir / "mine.txt", "keep me"));
  std::string error;
  EXPECT_FALSE(WriteMagazineTemplate(dir.string(), &error));
  EXPECT_NE(error.find("not an empty folder"), std::string::npos) << error;
  // Refusing is not enough: the file already in the folder must keep its text.
  EXPECT_EQ(ReadText(dir / "mine.txt"), "keep me");
  fs::remove_all(dir);
}

// The sample magazine is made through `build` from the source folder its generator paints;
// two builds from nothing give the same archive, and it is the one the tests use.
TEST(SampleMagazine, BuildsTheSameArchiveTwice) {
  // Both paths lie in the build folder and exist only once the sample has been made, so the test
  // is skipped without them.
  fs::path source = fs::path(VKMAG_BINARY_DIR) / "magazine-source";
  fs::path shipped = fs::path(VKMAG_BINARY_DIR) / "magazine" / "vk_nerol.dat";
  if (!fs::exists(source / "magazine.ini")) GTEST_SKIP() << "sample magazine not built";
  fs::path dir = MakeTempDir("vkmag-sample");
  std::string archives[2];
  for (int i = 0; i < 2; ++i) {
    BuildReport report;
    ASSERT_TRUE(
        BuildMagazine(source.string(), (dir / std::to_string(i)).string(), BuildOptions(), &report))
        << Problems(report);
    // Nothing was taken over from an earlier build, so every entry was really made in this round.
    EXPECT_EQ(report.kept, 0);
    archives[i] = ReadText(dir / std::to_string(i) / "vk_nerol.dat");
  }
  // Guards the comparisons below, since two empty strings would be equal too.
  EXPECT_GT(archives[0].size(), 100000u);
  // Written as EXPECT_TRUE on a comparison so that a failure does not print two whole archives.
  EXPECT_TRUE(archives[0] == archives[1]);
  EXPECT_TRUE(archives[0] == ReadText(shipped));
  fs::remove_all(dir);
}

}  // namespace

namespace {

// Read from the source tree, so the tests see the guide as it stands now and not a copy.
std::string GuideText() {
  return ReadText(fs::path(VKMAG_SOURCE_DIR) / "docs" / "making-a-magazine.md");
}

// Every ```sh block of the guide, in order.
std::string GuideCommands(const std::string& guide) {
  std::string script;
  for (size_t at = 0; (at = guide.find("```sh\n", at)) != std::string::npos;) {
    // Steps over the opening fence, six characters with its newline. The three added to end step
    // over the closing fence, so the search goes on after the block.
    at += 6;
    size_t end = guide.find("```", at);
    script += guide.substr(at, end - at);
    at = end + 3;
  }
  return script;
}

// The guide's commands run as a reader would type them, the reader headless, in a fresh
// folder: every one must succeed, and what they make must be what the guide says.
TEST(Guide, EveryCommandInItWorks) {
  std::string guide = GuideText();
  std::string commands = GuideCommands(guide);
  ASSERT_NE(commands.find("vkmag-tool new first"), std::string::npos);
  fs::path dir = MakeTempDir("vkmag-guide");
  // The preview's reader runs headless too, for as long as its script lasts.
  ASSERT_TRUE(WriteTextFile(dir / "long.script", "100000000 close\n"));
  ASSERT_TRUE(WriteTextFile(dir / "reader", "#!/bin/sh\nexec " + ShellQuote(ReaderBinary()) +
                                                " \"$@\" --headless --script " +
                                                Quote(dir / "long.script") + " >/dev/null\n"));
  fs::permissions(dir / "reader", fs::perms::owner_exec, fs::perm_options::add);
  // The programs are put on PATH as scripts that exec them, not as shell functions: a job the
  // guide starts with `&` and ends with `kill %1` must be the program itself, or the kill
  // reaches only a subshell and the preview (and its reader) run on.
  fs::create_directories(dir / "bin");
  ASSERT_TRUE(WriteTextFile(dir / "bin" / "vkmag-tool",
                            "#!/bin/sh\nexec " + ShellQuote(ToolBinary()) + " \"$@\"\n"));
  ASSERT_TRUE(WriteTextFile(dir / "bin" / "vkmag", "#!/bin/sh\nexec " + ShellQuote(ReaderBinary()) +
                                                       " --headless \"$@\"\n"));
  for (const char* program : {"vkmag-tool", "vkmag"})
    fs::permissions(dir / "bin" / program, fs::perms::owner_exec, fs::perm_options::add);
  std::string script = "set -e\ncd " + Quote(dir) +
                       "\nexport VKMAG_READER=" + Quote(dir / "reader") + " TMPDIR=" + Quote(dir) +
                       " PATH=" + Quote(dir / "bin") + ":\"$PATH\"\n" + commands;
  ASSERT_TRUE(WriteTextFile(dir / "guide.sh", script));
  ReaderRun run = RunCommand("bash " + Quote(dir / "guide.sh"));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("build: nothing changed"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("(1 entry made, 53 unchanged)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the 10x13 cell cuts"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(dir / "first-web" / "index.html"));
  EXPECT_TRUE(fs::exists(dir / "bold.png"));
  EXPECT_TRUE(fs::exists(dir / "layout.png"));
  EXPECT_NE(run.err.find("preview: docs/mainmenu.txt changed: rebuilt"), std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::exists(dir / "intro.png"));
  // The picture in the guide is the one its command makes.
  EXPECT_TRUE(ReadText(dir / "screen-map.png") ==
              ReadText(fs::path(VKMAG_SOURCE_DIR) / "docs" / "screen-map.png"))
      << "docs/screen-map.png is stale: copy " << (dir / "screen-map.png");
  // The preview the guide ended takes its reader with it (a leftover would run on for ever),
  // and removes its own folder as it goes.
  bool readerGone = false;
  for (int i = 0; i < 100 && !readerGone; ++i) {
    // "[l]" keeps the pattern from matching the shell that runs pgrep.
    readerGone = RunCommand("pgrep -f " + Quote(dir / "[l]ong.script")).status != 0;
    if (!readerGone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(readerGone) << "the preview's reader outlived the guide's kill";
  std::error_code ec;
  for (int i = 0; i < 100; ++i) {
    fs::remove_all(dir, ec);
    if (!ec) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// A message that sends the author to a section of the guide sends them somewhere: every
// section the toolkit names is a heading of the guide, and no source file names one by hand.
TEST(Guide, EverySectionAMessageNamesExists) {
  std::string guide = GuideText();
  for (const char* title : kGuideSectionTitles)
    EXPECT_NE(guide.find(std::string("\n## ") + title + "\n"), std::string::npos) << title;
  EXPECT_NE(GuideSee(GuideSection::kFonts).find("docs/making-a-magazine.md, \"Fonts\""),
            std::string::npos);
  for (const char* folder : {"src", "tools"})
    for (const auto& f : fs::recursive_directory_iterator(fs::path(VKMAG_SOURCE_DIR) / folder)) {
      if (!f.is_regular_file()) continue;
      std::string text = ReadText(f.path());
      for (size_t at = 0; (at = text.find("making-a-magazine.md, \\\"", at)) != std::string::npos;
           ++at)
        ADD_FAILURE() << f.path() << " names a guide section by hand; use GuideSee";
    }
}

TEST(Guide, ItsTableOfEntriesIsTheToolkits) {
  std::string guide = GuideText();
  std::string table = EntryTableMarkdown();
  // The table has to appear in the guide character for character. On a failure the message prints
  // the current table, ready to be pasted in.
  EXPECT_NE(guide.find(table), std::string::npos) << "the guide's table should read:\n" << table;
}

}  // namespace

namespace {
// An opaque PNG with no alpha channel at all, as many paint programs save one.
bool WriteRgbPng(const fs::path& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  // Three bytes a pixel, rows packed without padding, which fits the row stride of 0 passed to
  // libpng below.
  std::vector<uint8_t> rgb;
  for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
  png_image png;
  // libpng's simplified interface wants the struct zeroed and its version set before anything
  // else. The write returns 0 on failure, which becomes false.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(w);
  png.height = static_cast<png_uint_32>(h);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.string().c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// The same opaque picture is encoded twice. With --key it is refused, as there is no alpha to take
// the transparency from; with --key-colour a colour takes that part.
TEST(BtmKey, KeyNeedsAlphaAndKeyColourKeysAColour) {
  fs::path dir = MakeTempDir("vkmag-key");
  // 255, 0, 255 is ff00ff, the colour named as the key below, so every pixel of the picture is
  // keyed.
  ASSERT_TRUE(WriteRgbPng(dir / "flat.png", 2, 2, 255, 0, 255));
  std::string tool = ShellQuote(ToolBinary()) + " btm encode " + Quote(dir / "flat.png") + " " +
                     Quote(dir / "flat.btm");
  ReaderRun refused = RunCommand(tool + " --key");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("has no alpha"), std::string::npos) << refused.err;
  // The refusal has to name the option that would work, not just say what is missing.
  EXPECT_NE(refused.err.find("--key-colour RRGGBB"), std::string::npos) << refused.err;
  // A refused encode must leave no output file that could be taken for a good one.
  EXPECT_FALSE(fs::exists(dir / "flat.btm"));

  ReaderRun keyed = RunCommand(tool + " --key-colour ff00ff");
  ASSERT_EQ(keyed.status, 0) << keyed.err;
  std::string btm = ReadText(dir / "flat.btm");
  // Four bytes come before the pixels, then two for each of the four: 4 + 2 * 2 * 2 = 12.
  ASSERT_EQ(btm.size(), 12u);
  EXPECT_EQ(btm.substr(4), std::string(8, '\0'));  // every pixel is the key colour

  ReaderRun usage = RunCommand(ShellQuote(ToolBinary()) + " btm --help");
  EXPECT_NE(usage.out.find("transparent pixels"), std::string::npos) << usage.out;
  fs::remove_all(dir);
}
}  // namespace

namespace {
// A manifest is read whatever it holds: odd bytes and shapes give problems with lines, never
// a crash, and a manifest saved with CRLF line ends or a byte order mark reads as any other.
TEST_F(Template, AnyManifestIsReadWithoutHarm) {
  std::string good = ReadText(source / "magazine.ini");
  std::string crlf;
  // Puts a carriage return before every line feed and copies all other characters as they are.
  for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  struct Case {
    const char* what;
    std::string text;
    bool builds;
    std::string problem;
  };
  // The junk row gives its length explicitly, because a plain C string would end at the zero byte
  // it starts with. Rows that add to good show that one fault is enough to stop a manifest that
  // otherwise builds.
  const Case cases[] = {
      {"CRLF line ends", crlf, true, ""},
      {"a byte order mark", "\xEF\xBB\xBF" + good, true, ""},
      {"a line too long", good + "; " + std::string(5000, 'x') + "\n", false, "line longer than"},
      {"a line with no '='", good + "[files]\njust words\n", false,
       "not a [section] or a 'key = value' line"},
      {"an indented continuation", good + "[files]\nextra.bin = total.txt\n  more\n", false,
       "an indented line continues the value"},
      {"a font section without a file", "[font1]\nsize = 10\n[font2]\nfile = DejaVuSans.ttf\n",
       false, "no [font3] section"},
      {"binary junk", std::string("\x00\x01[\xff\xfe]\n=\n\x80\x81=\x82\n", 13), false, ""},
      {"empty", "", false, "no [font1] section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole manifest is written again for each case, so no case sees the text of the one
    // before.
    ASSERT_TRUE(WriteTextFile(source / "magazine.ini", c.text));
    BuildReport report = Build();
    EXPECT_EQ(ok, c.builds) << Problems(report);
    // An empty problem means that no particular message is asked for: the case either builds or,
    // like the junk, only has to be refused without a crash.
    if (!c.problem.empty()) {
      EXPECT_NE(Problems(report).find(c.problem), std::string::npos) << Problems(report);
    }
  }
  ASSERT_TRUE(WriteTextFile(source / "magazine.ini", good));
}
}  // namespace
