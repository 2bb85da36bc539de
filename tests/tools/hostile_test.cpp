// The toolkit on magazines and folders made by someone else: damaged pictures, planted
// links, full disks, names chosen to collide. Every case runs the built vkmag-tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/main_screen.h"
#include "base/byte_reader.h"
#include "base/shell_quote.h"
#include "cli/commands.h"
#include "magazine_fixture.h"
#include "run_reader.h"
#include "test_magazine.h"
#include "test_songs.h"

namespace fs = std::filesystem;

namespace {

// In a subshell, so that a redirection among `args` holds for the tool alone.
ReaderRun Tool(const std::string& args) {
  // RunCommand adds its own "> out" at the end of the line. Without the parentheses the later
  // redirection would win: "text MAG > /dev/full" would write to the captured file and succeed.
  return RunCommand("( " + ShellQuote(ToolBinary()) + " " + args + " )");
}

// The stream is a temporary, so the file is flushed and closed before the next statement runs. An
// existing file is emptied first, and a failed write goes unreported.
void Put(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// A line of the reader's own exit ("vkmag: entry ...") instead of the toolkit's.
bool UsesReadersExit(const std::string& err) {
  // The prefix counts only at the start of a line: at the very beginning, or after a line break.
  // "vkmag-tool: " does not match, because the colon must follow "vkmag" directly.
  return err.rfind("vkmag: ", 0) == 0 || err.find("\nvkmag: ") != std::string::npos;
}

// The bytes replace the whole entry, header included.
struct DamagedPicture {
  const char* name;
  const char* entry;
  std::vector<uint8_t> bytes;
};

TEST(Hostile, RenderAndExportReportADamagedPictureAsCheckDoes) {
  // Three ways to be short: a header promising 65535x65535 pixels with none behind it, one byte
  // where the header needs four, and a header of 640x480 (0x0280 by 0x01E0), which promises 614400
  // bytes of pixels but has four.
  const DamagedPicture cases[] = {
      {"frame claiming 65535x65535 with no pixels", "a01.btm", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"one-byte background", "bgrnd.btm", {0x80}},
      {"background short of its pixels", "bgrnd.btm", {0x80, 0x02, 0xE0, 0x01, 1, 2, 3, 4}},
  };
  for (const DamagedPicture& c : cases) {
    MagazineFixture m;
    m[c.entry] = c.bytes;
    m.Write();
    std::string mag = ShellQuote(m.folder.string());
    ReaderRun render =
        Tool("render " + mag + " mainmenu.vka 1 " + ShellQuote((m.folder / "p.png").string()));
    // A status of 1 is the tool's own refusal; a crash would come back from RunCommand as 128 plus
    // the signal's number.
    EXPECT_EQ(render.status, 1) << c.name << "\n" << render.err;
    EXPECT_NE(render.err.find(std::string("vkmag-tool: render: ") + c.entry), std::string::npos)
        << c.name << "\n"
        << render.err;
    // The damage must be found before the output file is made, or the file must be taken away
    // again.
    EXPECT_FALSE(fs::exists(m.folder / "p.png")) << c.name;
    ReaderRun exported = Tool("export " + mag + " " + ShellQuote((m.folder / "web").string()));
    EXPECT_EQ(exported.status, 1) << c.name << "\n" << exported.err;
    EXPECT_NE(exported.err.find(c.entry), std::string::npos) << c.name << "\n" << exported.err;
    // Both outputs are tested together, as neither command may end through the reader's way out.
    EXPECT_FALSE(UsesReadersExit(render.err + exported.err)) << render.err << exported.err;
  }
}

TEST(Hostile, ExtractReplacesLinksInItsFolderAndNeverWritesThroughThem) {
  MagazineFixture m;
  m.Write();
  fs::path archive = m.folder / "mag.dat";
  // ASSERT, since without the archive the extraction below would fail for another reason.
  ASSERT_EQ(Tool("pack " + ShellQuote(archive.string()) + " " +
                 ShellQuote((m.folder / "data" / "total.txt").string()) + " " +
                 ShellQuote((m.folder / "data" / "glass.gry").string()))
                .status,
            0);
  fs::path out = m.folder / "o";
  fs::create_directories(out);
  Put(m.folder / "victim", "keep me");
  // A link's target is taken from the folder that holds the link, so "../victim" in o/ is the
  // victim file beside it.
  fs::create_symlink("../victim", out / "total.txt");
  // This link dangles: neither the file nor its folder exists. It catches a tool that takes a
  // broken link for a free name, or creates the folders it points to.
  fs::create_symlink("../nowhere/never", out / "glass.gry");
  ReaderRun run =
      Tool("extract " + ShellQuote(archive.string()) + " -C " + ShellQuote(out.string()));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadText(m.folder / "victim"), "keep me");
  EXPECT_FALSE(fs::exists(m.folder / "nowhere"));
  // is_symlink looks at the link itself, where exists and ReadText would follow it. Together with
  // the next line it shows that a real file with the packed content took the link's place.
  EXPECT_FALSE(fs::is_symlink(out / "total.txt"));
  EXPECT_EQ(ReadText(out / "total.txt"), ReadText(m.folder / "data" / "total.txt"));
  EXPECT_EQ(fs::file_size(out / "glass.gry"), 51200u);
}

// A folder holding anything the export did not write (a link planted where a page goes, a
// songs folder that leads elsewhere, a person's own file) is refused whole and left as it
// was; a folder an export filled is exported into again.
TEST(Hostile, ExportWritesOnlyIntoANewEmptyOrItsOwnFolder) {
  MagazineFixture m;
  m.Write();
  Put(m.folder / "victim", "keep me");
  fs::create_directories(m.folder / "elsewhere");
  // plant puts one foreign thing into the folder, and named is the name the refusal must give.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    const char* named;
  };
  const Case cases[] = {
      {"a link where a page goes",
       [](const fs::path& web) { fs::create_symlink("../victim", web / "index.html"); },
       "index.html"},
      {"a songs folder that leads elsewhere",
       [](const fs::path& web) { fs::create_symlink("../elsewhere", web / "songs"); }, "songs"},
      {"a file of the owner's", [](const fs::path& web) { Put(web / "notes.txt", "mine"); },
       "notes.txt"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A folder for each case (web1, web2, web3), so that a refusal can only come from what its own
    // case planted.
    fs::path web = m.folder / ("web" + std::to_string(++n));
    fs::create_directories(web);
    c.plant(web);
    ReaderRun run =
        Tool("export " + ShellQuote(m.folder.string()) + " " + ShellQuote(web.string()));
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << c.name << "\n" << run.err;
    // One entry, the planted one, is all that may be there: a refused export adds nothing and
    // removes nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(web), fs::directory_iterator()), 1) << c.name;
  }
  EXPECT_EQ(ReadText(m.folder / "victim"), "keep me");
  EXPECT_TRUE(fs::is_empty(m.folder / "elsewhere"));

  fs::path own = m.folder / "own";
  // The first run finds no folder and the second finds the one the first filled; both must
  // succeed.
  for (int run = 0; run < 2; ++run)
    EXPECT_EQ(
        Tool("export " + ShellQuote(m.folder.string()) + " " + ShellQuote(own.string())).status, 0)
        << "export number " << run + 1;
}

TEST(Hostile, ExportPublishesOnlyPlayableSongsInsideTheMagazine) {
  MagazineFixture m;
  // The menu links to both songs, so their absence from the export cannot come from nobody asking
  // for them.
  m.documents["mainmenu.vka"].pages[0].links.push_back(Link(0, "sparin.xm"));
  m.documents["mainmenu.vka"].pages[0].links.push_back(Link(0, "tinko.xm"));
  m["tinko.xm"].assign(300, 'x');  // not a song the kit can play
  m.Write();
  // A song that is a link to a private file outside the magazine.
  fs::path outside = m.folder.parent_path() / (m.folder.filename().string() + "-secret.xm");
  std::vector<uint8_t> song = TestLoopSong("secret");
  std::ofstream(outside, std::ios::binary)
      .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
  fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
  // create_symlink fails on a name that is taken, so the written song has to go first.
  fs::remove(m.folder / "data" / "sparin.xm");
  fs::create_symlink(outside, m.folder / "data" / "sparin.xm");

  fs::path web = m.folder / "web";
  // The umask decides the mode of new files, so it is fixed here instead of taken from whoever
  // runs the tests: 0666 without 022 is the 0644 expected below.
  ReaderRun run = RunCommand("umask 022; " + ShellQuote(ToolBinary()) + " export " +
                             ShellQuote(m.folder.string()) + " " + ShellQuote(web.string()));
  // Removed before the first assertion, because a failing ASSERT would leave the test and the file
  // behind.
  fs::remove(outside);
  // Songs that cannot be published do not fail the export; they are left out.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(web / "songs" / "morle.xm"));
  EXPECT_FALSE(fs::exists(web / "songs" / "sparin.xm")) << run.err;
  EXPECT_FALSE(fs::exists(web / "songs" / "tinko.xm")) << run.err;
  struct stat st {};
  ASSERT_EQ(::stat((web / "songs" / "morle.xm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // The page must not point at the song either, or the link would lead nowhere.
  EXPECT_EQ(ReadText(web / "mainmenu-1.html").find("songs/sparin.xm"), std::string::npos);
}

TEST(Hostile, ExportNamesAreUniqueAndEveryLinkIsEncoded) {
  MagazineFixture m;
  // The two names differ only in a character that may be replaced in a file name. If both became
  // a_b, one document's page would overwrite the other's.
  for (const char* name : {"a.b.vka", "a_b.vka"}) {
    VkaDocument d;
    d.title = std::string("title of ") + name;
    // Each page carries its document's name in the text, so the exported file shows which document
    // it came from.
    d.pages = {TextPage(1, std::string("text of ") + name)};
    m.documents[name] = d;
  }
  VkaPage& menu = m.documents["mainmenu.vka"].pages[0];
  menu.links.push_back(Link(1, "a.b.vka"));
  menu.links.push_back(Link(1, "a_b.vka"));
  // In a link an unencoded # starts the fragment, so a browser would ask for "songs/a". The href
  // therefore needs %23, while the file on disk keeps its #.
  menu.links.push_back(Link(0, "a#b.xm"));
  m["a#b.xm"] = TestLoopSong("a#b");
  m.Write();
  fs::path web = m.folder / "web";
  ReaderRun run = Tool("export " + ShellQuote(m.folder.string()) + " " + ShellQuote(web.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  std::string html = ReadText(web / "mainmenu-1.html");
  const std::regex href("href=\"([^\"]+)\"");
  // A set, because the same target can be linked more than once on a page.
  std::set<std::string> targets;
  for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it)
    targets.insert((*it)[1].str());
  EXPECT_TRUE(targets.count("songs/a%23b.xm")) << html;
  EXPECT_TRUE(fs::exists(web / "songs" / "a#b.xm"));
  std::set<std::string> texts;
  for (const std::string& t : targets) {
    // Both documents are expected under names that begin with a_b; other targets are passed over.
    if (t.rfind("a_b", 0) != 0) continue;
    std::string page = ReadText(web / t);
    EXPECT_FALSE(page.empty()) << t;
    if (page.find("text of a.b.vka") != std::string::npos) texts.insert("a.b");
    if (page.find("text of a_b.vka") != std::string::npos) texts.insert("a_b");
  }
  // If both links led to one file, only one of the two texts would be found and the size would be
  // 1.
  EXPECT_EQ(texts.size(), 2u) << "both documents keep a page of their own";
}

TEST(Hostile, BtmEncodeJudgesAPngByItsHeaderBeforeAllocating) {
  // A PNG header claiming a huge picture, with no pixel data behind it.
  auto crc = [](const std::vector<uint8_t>& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
  };
  // PNG stores numbers with the highest byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
  auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
  };
  // At four bytes a pixel, a side of 20000 means 1.6 billion bytes, which still fits in 32 bits; a
  // side of 1000000 means 4 million million, which does not. The limit has to hold in both cases.
  for (uint32_t side : {20000u, 1000000u}) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr = {'I', 'H', 'D', 'R'};
    be32(ihdr, side);
    be32(ihdr, side);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    // The length counts the data alone: two sides of four bytes and five single bytes make 13. The
    // checksum covers the four type letters as well, which is why they are kept in the same
    // vector.
    be32(png, 13);
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    be32(png, crc(ihdr));
    std::vector<uint8_t> idat = {'I', 'D', 'A', 'T', 0x78, 0x9C, 0x03, 0x00};
    be32(png, 4);
    png.insert(png.end(), idat.begin(), idat.end());
    // The checksums are right throughout, so that the size is the reason for the refusal and not a
    // broken chunk.
    be32(png, crc(idat));
    std::vector<uint8_t> iend = {'I', 'E', 'N', 'D'};
    be32(png, 0);
    png.insert(png.end(), iend.begin(), iend.end());
    be32(png, crc(iend));
    MagazineFixture m;
    // This fixture is never written, so its folder has to be made here.
    fs::create_directories(m.folder);
    fs::path in = m.folder / "big.png", out = m.folder / "big.btm";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    ReaderRun run = RunCommand(ShellQuote(ToolBinary()) + " btm encode " + ShellQuote(in.string()) +
                               " " + ShellQuote(out.string()));
    EXPECT_EQ(run.status, 1) << side << " " << run.err;
    // The message names the limit, which shows that the size was judged and not the missing pixel
    // data.
    EXPECT_NE(run.err.find("larger than the 4096x4096"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(Hostile, AFailedWriteIsAFailureAndLeavesNoFile) {
  MagazineFixture m;
  m.Write();
  std::string mag = ShellQuote(m.folder.string());
  fs::path txt = m.folder / "page.txt";
  // The page text, the archive and the PNG made first are good inputs for the cases below, so that
  // each of those can fail only at writing.
  ASSERT_EQ(Tool("doc dump " + ShellQuote((m.folder / "data" / "help.vka").string()) + " > " +
                 ShellQuote(txt.string()))
                .status,
            0);
  std::string archive = ShellQuote((m.folder / "mag.dat").string());
  ASSERT_EQ(
      Tool("pack " + archive + " " + ShellQuote((m.folder / "data" / "total.txt").string())).status,
      0);
  fs::path png = m.folder / "p.png";
  ASSERT_EQ(Tool("render " + mag + " mainmenu.vka 1 " + ShellQuote(png.string())).status, 0);
  // /dev/full opens normally and then refuses every write with "no space left". The cases reach it
  // in two ways: as the output file named to the tool, and as its standard output, where the error
  // may not show until the buffer is flushed.
  const std::string cases[] = {
      "doc build " + ShellQuote(txt.string()) + " /dev/full",
      "doc dump " + ShellQuote((m.folder / "data" / "help.vka").string()) + " > /dev/full",
      "text " + mag + " > /dev/full",
      "list " + archive + " > /dev/full",
      "btm encode " + ShellQuote(png.string()) + " /dev/full",
      "pack /dev/full " + ShellQuote((m.folder / "data" / "total.txt").string()),
      "render " + mag + " mainmenu.vka 1 /dev/full",
  };
  for (const std::string& c : cases) {
    ReaderRun run = Tool(c);
    EXPECT_EQ(run.status, 1) << c << "\n" << run.err;
    EXPECT_NE(run.err.find("vkmag-tool: "), std::string::npos) << c << "\n" << run.err;
  }
  // A file that cannot be written whole is not left behind, half or empty, nor its temporary.
  fs::path made = m.folder / "made";
  fs::create_directories(made);
  std::string big = ShellQuote((m.folder / "data" / "bgrnd.btm").string());
  const std::string limited[] = {
      "pack " + ShellQuote((made / "a.dat").string()) + " " + big,
      "btm encode " + ShellQuote(png.string()) + " " + ShellQuote((made / "a.btm").string()),
      "extract " + ShellQuote((m.folder / "mag.dat").string()) + " -C " + ShellQuote(made.string()),
  };
  for (const std::string& c : limited) {
    // The limit is one block per file. Going over it normally kills the process with SIGXFSZ;
    // ignoring that signal, which the tool inherits from the shell, turns it into an ordinary
    // write error, "File too large". Both settings end with this command's shell.
    ReaderRun run = RunCommand("ulimit -f 1; trap '' XFSZ; " + ShellQuote(ToolBinary()) + " " + c);
    // The archive holds only total.txt, which fits under the limit. This case shows that the limit
    // itself does not stop a small file from being written.
    if (c.rfind("extract", 0) == 0) {
      EXPECT_EQ(run.status, 0) << c << "\n" << run.err;  // total.txt is small enough
      continue;
    }
    EXPECT_EQ(run.status, 1) << c << "\n" << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << c << "\n" << run.err;
  }
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(made))
    left.push_back(e.path().filename().string());
  // The whole listing is compared, so a leftover temporary under any name fails the test too.
  EXPECT_EQ(left, std::vector<std::string>{"total.txt"});
}

TEST(Hostile, AShotThatCannotBeWrittenFailsTheRun) {
  MagazineFixture m;
  m.Write();
  // The folder does not exist, so the shot cannot be created even when the tests run as root.
  ReaderRun run =
      RunReaderHeadless(m.folder.string(), "1 shot /nonexistent-folder/x.png\n", {"/nointro"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("x.png"), std::string::npos) << run.err;
}

TEST(Hostile, MessagesNameWhatFailed) {
  MagazineFixture m;
  m.Write();
  std::string mag = ShellQuote(m.folder.string());
  std::string png = ShellQuote((m.folder / "p.png").string());
  ReaderRun run = Tool("render " + mag + " nosuch.vka 1 " + png);
  EXPECT_EQ(run.status, 1);
  // rfind from position 0 can only match at the very start, so the message has to begin with the
  // command and the document.
  EXPECT_EQ(run.err.rfind("vkmag-tool: render: nosuch.vka", 0), 0u) << run.err;
  run = Tool("render " + mag + " mainmenu.vka 99 " + png);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("has no page 99"), std::string::npos) << run.err;
  // Neither failed render may leave a picture behind.
  EXPECT_FALSE(fs::exists(m.folder / "p.png"));
  // Root reads every file, so as root the runs drop to an ordinary user.
  std::string as = "";
  if (::geteuid() == 0) {
    // "command -v" fails when the program is not found. The skip ends the test here, after the
    // checks that need no permissions have run.
    if (RunCommand("command -v setpriv").status != 0)
      GTEST_SKIP() << "running as root without setpriv: no permission can be denied";
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  // Mode 000 keeps even the owner from reading the file.
  fs::permissions(m.folder / "data" / "music.vka", fs::perms::none);
  run = RunCommand(as + ShellQuote(ToolBinary()) + " check " + mag);
  EXPECT_EQ(run.status, 1);
  // The check tells its findings on standard output, so run.out is searched here, while the reader
  // below complains on standard error.
  EXPECT_NE(run.out.find("music.vka: cannot be read from data/: Permission denied"),
            std::string::npos)
      << run.out << run.err;
  fs::permissions(m.folder / "data" / "mainmenu.vka", fs::perms::none);
  // The variable is set for setpriv when that stands in front, and setpriv passes its environment
  // on to the reader.
  ReaderRun reader = RunCommand("SDL_AUDIODRIVER=dummy " + as + ShellQuote(ReaderBinary()) +
                                " --headless /nointro --dir " + mag);
  EXPECT_EQ(reader.status, 1);
  EXPECT_NE(reader.err.find("mainmenu.vka\" cannot be read from data/: Permission denied"),
            std::string::npos)
      << reader.err;
}

TEST(Toolkit, EveryCommandAnswersHelpTheSameWay) {
  // The loop goes over the toolkit's own table, so a command added there is tested without a
  // change here.
  for (const ToolCommand& command : ToolCommands()) {
    for (const char* help : {"-h", "--help"}) {
      ReaderRun run = Tool(std::string(command.name) + " " + help);
      EXPECT_EQ(run.status, 0) << command.name << " " << help;
      EXPECT_EQ(run.out.rfind(std::string("usage: vkmag-tool ") + command.name, 0), 0u)
          << command.name << " " << help << ": " << run.out;
      // Help that was asked for is a normal answer: status 0, the usage on standard output and
      // nothing on standard error.
      EXPECT_EQ(run.err, "") << command.name << " " << help;
    }
    // The table holds what the manual page is made of.
    EXPECT_GT(std::string(command.summary).size(), 10u) << command.name;
  }
}

// Reads the image map of an exported page: coords "l,t,r,b" by alt text.
std::map<std::string, std::array<int, 4>> Areas(const std::string& html) {
  // When two areas share an alt text, the later one replaces the earlier. The pattern also relies
  // on the order of the attributes: shape, then coords, then alt.
  std::map<std::string, std::array<int, 4>> out;
  const std::regex area(
      "<area shape=\"rect\" coords=\"(\\d+),(\\d+),(\\d+),(\\d+)\"[^>]*alt=\"([^\"]*)\"");
  for (std::sregex_iterator it(html.begin(), html.end(), area), end; it != end; ++it)
    out[(*it)[5].str()] = {std::stoi((*it)[1].str()), std::stoi((*it)[2].str()),
                           std::stoi((*it)[3].str()), std::stoi((*it)[4].str())};
  return out;
}

TEST(Export, ButtonAreasAgreeWithTheReadersHitTestOnEveryEdge) {
  MagazineFixture m;
  m.Write();
  fs::path web = m.folder / "web";
  ASSERT_EQ(Tool("export " + ShellQuote(m.folder.string()) + " " + ShellQuote(web.string())).status,
            0);
  auto areas = Areas(ReadText(web / "story-1.html"));
  // Zeroed records stand in for the page's links, since only the buttons are compared here.
  const LinkRecord none[kLinkCount] = {};
  const std::pair<int32_t, const char*> buttons[] = {
      {kHitHelp, "help"}, {kHitMusic, "music"}, {kHitMenu, "menu"}, {kHitCredits, "credits"}};
  for (const auto& [code, alt] : buttons) {
    ASSERT_TRUE(areas.count(alt)) << alt;
    auto [l, t, r, b] = areas[alt];
    const ButtonArea* hit = nullptr;
    // Goes through the whole table and keeps the last entry with this code; if none has it, hit
    // stays null and the ASSERT below stops the test.
    for (const ButtonArea& a : ButtonHitTable) hit = a.hitCode == code ? &a : hit;
    ASSERT_NE(hit, nullptr);
    // Every pixel on and next to each edge: inside the area exactly when the reader hits.
    for (int y = hit->top - 1; y <= hit->bottom + 1; ++y)
      for (int x = hit->left - 1; x <= hit->right + 1; ++x) {
        // Keeps a band three pixels wide along each side: just outside, on the edge and just
        // inside. With a left edge at 10, the columns 9, 10 and 11 are tested. The interior is
        // skipped, as a wrong bound shows at the edges.
        bool edge =
            x <= hit->left + 1 || x >= hit->right - 1 || y <= hit->top + 1 || y >= hit->bottom - 1;
        if (!edge) continue;
        // All four bounds count as inside, so an export that wrote right or bottom one pixel too
        // far would differ from the hit test in that column or row.
        bool inArea = x >= l && x <= r && y >= t && y <= b;
        // Compared with this button's code, so a pixel that belongs to a neighbouring button
        // counts as outside.
        EXPECT_EQ(inArea, HitTest(x, y, none) == code) << alt << " at " << x << "," << y;
      }
  }
}

}  // namespace
