#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "magazine/magazine_export.h"
#include "magazine_fixture.h"
#include "test_magazine.h"

namespace fs = std::filesystem;

namespace {
// The fixture's magazine exported into `out`, as the command does.
void ExportInto(const MagazineFixture& m, const fs::path& out, const std::string& live = "") {
  MagazineSource source;
  std::string error;
  ASSERT_TRUE(source.Open(m.folder.string(), &error)) << error;
  MagazineIndex index(source);
  ASSERT_TRUE(ExportMagazine(index, out.string(), nullptr, &error, live)) << error;
}

TEST(Export, APageForEveryDocumentPageAndEveryAreaLeadsSomewhere) {
  MagazineFixture m;
  m.Write();
  fs::path out = m.folder / "web";
  ASSERT_NO_FATAL_FAILURE(ExportInto(m, out));

  int pages = 0;
  for (const auto& [name, doc] : m.documents) {
    // Page files are numbered from 1, so n runs up to and including size().
    for (size_t n = 1; n <= doc.pages.size(); ++n) {
      std::string base = PageFileBase(name, static_cast<int>(n));
      EXPECT_TRUE(fs::exists(out / (base + ".html"))) << base;
      EXPECT_TRUE(fs::exists(out / (base + ".png"))) << base;
      ++pages;
    }
  }
  // Pins the number of pages visited, so the loop above cannot pass by having nothing to look at.
  EXPECT_EQ(pages, 7);
  EXPECT_TRUE(fs::exists(out / "index.html"));
  std::string contents = ReadText(out / "index.html");
  // One page and two pages are both checked because the word changes with the count.
  EXPECT_NE(contents.find("(help.vka, 1 page)"), std::string::npos) << contents;
  EXPECT_NE(contents.find("(story.vka, 2 pages)"), std::string::npos) << contents;

  const std::regex area("<area [^>]*href=\"([^\"]+)\"");
  int areas = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(out)) {
    if (e.path().extension() != ".html") continue;
    std::string html = ReadText(e.path());
    // Each captured href is taken relative to the export folder and must name a file that is
    // there.
    for (std::sregex_iterator it(html.begin(), html.end(), area), end; it != end; ++it) {
      ++areas;
      EXPECT_TRUE(fs::exists(out / (*it)[1].str())) << e.path() << " -> " << (*it)[1];
    }
  }
  // Guards against a pattern that no longer matches the exporter's markup, which would leave the
  // loop with nothing to test.
  EXPECT_GT(areas, 10);
  // The text of the page is real text, and the song link is listed.
  std::string menu = ReadText(out / "mainmenu-1.html");
  EXPECT_NE(menu.find("Welcome"), std::string::npos);
  EXPECT_NE(menu.find("songs/morle.xm"), std::string::npos);
  EXPECT_NE(menu.find("href=\"story-2.html\""), std::string::npos);
  // A story page out of directory order still gets its own file.
  EXPECT_NE(ReadText(out / "story-2.html").find("The end."), std::string::npos);
}

TEST(Export, TextInReadingOrder) {
  MagazineFixture m;
  // Byte 0x82 is e acute in code page 437 and becomes C3 A9 in UTF-8, and '\r' becomes a newline.
  // '<' and '&' must come out unescaped, as this is text and not HTML. The edited record is
  // pages[1], yet it prints as page 1: output follows page numbers, not the order of the records.
  m.documents["story.vka"].pages[1].text = {'C', 'a', 'f', 0x82, '\r', '<', '&'};
  m.Write();
  MagazineSource source;
  std::string error;
  ASSERT_TRUE(source.Open(m.folder.string(), &error)) << error;
  MagazineIndex index(source);
  std::string text = MagazineText(index);
  size_t menu = text.find("== mainmenu.vka: Contents"), story = text.find("== story.vka: A story");
  ASSERT_NE(menu, std::string::npos) << text;
  ASSERT_NE(story, std::string::npos) << text;
  EXPECT_LT(menu, story);
  EXPECT_NE(text.find("-- page 1\nCaf\xC3\xA9\n<&\n-- page 2\nThe end."), std::string::npos)
      << text;
}
}  // namespace

namespace {
// The fixture's first link covers columns 61-119 of the second line ("Read on." starts at
// column 50): those letters are a link in the text too, the first one is not.
TEST(Export, TextUnderALinkIsALinkInThePagesText) {
  MagazineFixture m;
  m.Write();
  fs::path out = m.folder / "web";
  ASSERT_NO_FATAL_FAILURE(ExportInto(m, out));
  std::string html = ReadText(out / (PageFileBase("mainmenu.vka", 1) + ".html"));
  size_t pre = html.find("<pre>");
  ASSERT_NE(pre, std::string::npos);
  std::string text = html.substr(pre, html.find("</pre>") - pre);
  size_t a = text.find("<a href=\"" + PageFileBase("story.vka", 1) + ".html\">");
  ASSERT_NE(a, std::string::npos) << text;
  EXPECT_LT(text.find("\nR"), a) << "the letter at column 50 lies outside the link: " << text;
  EXPECT_EQ(text.find("Welcome</span></a>"), std::string::npos) << "the first line has no link";
  EXPECT_NE(text.find("</a>", a), std::string::npos) << text;
}

// With a live edition beside it, every page leads to the live one at the same place, in
// the address form the live page reads (#doc=NAME&page=N); without one, nowhere.
TEST(Export, EveryPageLinksToTheLiveEditionAtTheSamePlace) {
  MagazineFixture m;
  m.Write();
  ASSERT_NO_FATAL_FAILURE(ExportInto(m, m.folder / "with", "live/index.html"));
  ASSERT_NO_FATAL_FAILURE(ExportInto(m, m.folder / "without"));
  for (const auto& [name, doc] : m.documents) {
    for (size_t n = 1; n <= doc.pages.size(); ++n) {
      const std::string file = PageFileBase(name, static_cast<int>(n)) + ".html";
      const std::string want =
          "<a href=\"live/index.html#doc=" + name + "&amp;page=" + std::to_string(n) + "\">";
      EXPECT_NE(ReadText(m.folder / "with" / file).find(want), std::string::npos) << file;
      EXPECT_EQ(ReadText(m.folder / "without" / file).find("live/"), std::string::npos) << file;
    }
  }
}
}  // namespace
