// The shelf's model: finding magazines, their fingerprints and names, the places kept in
// the settings file, the page text and the search over it, the covers' shrinking.
#include <gtest/gtest.h>

#include <filesystem>

#include "shelf/cover_cache.h"
#include "shelf/resume.h"
#include "shelf/search_index.h"
#include "shelf/shelf.h"
#include "test_magazine.h"

namespace {

namespace fs = std::filesystem;

// Keeps the scan's order, so comparing the result checks the sorting as well as the set.
std::vector<std::string> Relatives(const ShelfScan& scan) {
  std::vector<std::string> out;
  for (const ShelfMagazine& m : scan.magazines) out.push_back(m.relative);
  return out;
}

TEST(ShelfScan, FindsMagazinesAtAnyDepthButNotInsideOneNorThroughLinksOrHiddenFolders) {
  const std::string root = MakeTempDir("vkmag-shelf");
  WriteArchive(StandardMagazine(false), root + "/a");
  WriteArchive(StandardMagazine(false), root + "/series/2024/b");
  WriteDataFolder(StandardMagazine(false), root + "/c");
  // Inside a magazine's folder: its own business, not another magazine.
  WriteArchive(StandardMagazine(false), root + "/a/extras/inner");
  WriteArchive(StandardMagazine(false), root + "/.cache/hidden");
  // The link points back to the root, so following it would find the same magazines again under
  // ever longer paths.
  fs::create_symlink(root, root + "/series/loop");
  fs::create_directories(root + "/empty/deeper");

  const ShelfScan scan = ScanShelf(root);
  // Sorted by relative path, not by the order of writing. The entry c shows that a folder of loose
  // data files counts as a magazine too.
  EXPECT_EQ(Relatives(scan), (std::vector<std::string>{"a", "c", "series/2024/b"}));
  EXPECT_FALSE(IsMagazineFolder(root));
  EXPECT_TRUE(IsMagazineFolder(root + "/c"));
  fs::remove_all(root);
}

TEST(ShelfScan, TheHashFollowsTheContentNotThePlace) {
  const std::string root = MakeTempDir("vkmag-shelf");
  WriteArchive(StandardMagazine(false), root + "/one");
  WriteArchive(StandardMagazine(false), root + "/two");
  MagazineFiles changed = StandardMagazine(false);
  changed["total.txt"].push_back('!');
  WriteArchive(changed, root + "/three");
  WriteDataFolder(StandardMagazine(false), root + "/loose");

  const std::string one = MagazineHash(root + "/one");
  EXPECT_EQ(one.size(), 16u);
  EXPECT_EQ(one, MagazineHash(root + "/two"));
  EXPECT_NE(one, MagazineHash(root + "/three"));
  // The same entries as loose files give another hash than the archive does, so the fingerprint
  // covers how a magazine is stored as well as what it says.
  EXPECT_NE(one, MagazineHash(root + "/loose"));
  // An empty string is the answer for a folder that is not there.
  EXPECT_EQ(MagazineHash(root + "/nothing-here"), "");
  fs::remove_all(root);
}

TEST(ShelfScan, NameIsTheTitleEntryElseTheFolders) {
  const std::string root = MakeTempDir("vkmag-shelf");
  WriteArchive(StandardMagazine(false), root + "/plain");
  MagazineFiles titled = StandardMagazine(false);
  // The entry ends in a line break, which must not become part of the name.
  const std::string title = "Garden Notes 2\n";
  titled["title.txt"] = Bytes(title.begin(), title.end());
  WriteArchive(titled, root + "/titled");
  EXPECT_EQ(MagazineName(root + "/plain"), "plain");
  EXPECT_EQ(MagazineName(root + "/titled"), "Garden Notes 2");
  fs::remove_all(root);
}

const std::string kHashA = "00112233445566aa";
const std::string kHashB = "00112233445566bb";

// Stands in for writing the settings file, since ResumeLine only hands back the line to store. A
// line with the same section and key is replaced, otherwise it is added, so the list grows only
// when a new slot is taken.
std::vector<SettingLine> Apply(std::vector<SettingLine> settings, const SettingLine& line) {
  for (SettingLine& l : settings) {
    if (l.section == line.section && l.key == line.key) {
      l.value = line.value;
      return settings;
    }
  }
  settings.push_back(line);
  return settings;
}

TEST(ResumePlaces, APlaceIsReadBackWithItsHistory) {
  ResumePlace place{"music.vka", 3, {{"mainmenu.vka", 1}, {"help.vka", 2}}};
  SettingLine line;
  ASSERT_TRUE(ResumeLine({}, kHashA, place, &line));
  EXPECT_EQ(line.section, "resume");
  ResumePlace back;
  ASSERT_TRUE(FindResumePlace({line}, kHashA, &back));
  EXPECT_EQ(back.document, "music.vka");
  EXPECT_EQ(back.page, 3);
  EXPECT_EQ(back.history, place.history);
  EXPECT_FALSE(FindResumePlace({line}, kHashB, &back));
}

TEST(ResumePlaces, SlotsAreReusedSoTheSectionNeverGrowsPastItsBound) {
  std::vector<SettingLine> settings;
  for (int i = 0; i < kResumeSlots + 5; ++i) {
    char hash[17];
    // Sixteen hex digits and the closing zero fill the 17 bytes. The hash and the page both come
    // from i + 1, so the page read back shows which write a slot holds.
    std::snprintf(hash, sizeof hash, "%016x", i + 1);
    SettingLine line;
    ASSERT_TRUE(ResumeLine(settings, hash, ResumePlace{"a.vka", i + 1, {}}, &line));
    settings = Apply(settings, line);
  }
  EXPECT_EQ(settings.size(), static_cast<size_t>(kResumeSlots));
  ResumePlace p;
  EXPECT_FALSE(FindResumePlace(settings, "0000000000000001", &p)) << "the oldest gave its slot";
  // Hex 35 is 53, the last i + 1 when kResumeSlots is 48. The literal, here and below, has to
  // change along with that constant.
  ASSERT_TRUE(FindResumePlace(settings, "0000000000000035", &p));
  EXPECT_EQ(p.page, kResumeSlots + 5);

  // A magazine read again keeps its slot.
  SettingLine again;
  ASSERT_TRUE(ResumeLine(settings, "0000000000000035", ResumePlace{"b.vka", 2, {}}, &again));
  settings = Apply(settings, again);
  EXPECT_EQ(settings.size(), static_cast<size_t>(kResumeSlots));
  ASSERT_TRUE(FindResumePlace(settings, "0000000000000035", &p));
  EXPECT_EQ(p.document, "b.vka");
}

TEST(ResumePlaces, WhatCannotBeWrittenDownIsNotAndDamagedSlotsAreIgnored) {
  SettingLine line;
  // A stored place is fields parted by spaces, with a colon between document and page. A name
  // holding either character could not be read back, so ResumeLine refuses it, as it does an
  // overlong name or a malformed hash.
  EXPECT_FALSE(ResumeLine({}, kHashA, ResumePlace{"two words", 1, {}}, &line));
  EXPECT_FALSE(ResumeLine({}, kHashA, ResumePlace{"a:b.vka", 1, {}}, &line));
  EXPECT_FALSE(ResumeLine({}, kHashA, ResumePlace{"much-too-long-name.vka", 1, {}}, &line));
  EXPECT_FALSE(ResumeLine({}, "not-a-hash", ResumePlace{"a.vka", 1, {}}, &line));

  ResumePlace p;
  // Each value breaks the form "hash number document:page ..." in one way: fields missing, a
  // number that is not one, no page, page 0, a page too large for an int, and a history entry
  // without a page.
  for (const char* value :
       {"", "00112233445566aa", "00112233445566aa 1", "00112233445566aa x a.vka:1",
        "00112233445566aa 1 a.vka", "00112233445566aa 1 a.vka:0",
        "00112233445566aa 1 a.vka:99999999999", "00112233445566aa 1 a.vka:1 b"})
    EXPECT_FALSE(FindResumePlace({SettingLine{1, "resume", "m01", value}}, kHashA, &p)) << value;

  // A long history keeps its newest entries.
  ResumePlace deep{"a.vka", 1, {}};
  // The newest entry is at the back, so the cut must come off the front: page 40 has to remain
  // last.
  for (int i = 0; i < 40; ++i) deep.history.emplace_back("h.vka", i + 1);
  ASSERT_TRUE(ResumeLine({}, kHashA, deep, &line));
  ASSERT_TRUE(FindResumePlace({line}, kHashA, &p));
  ASSERT_EQ(p.history.size(), static_cast<size_t>(kResumeHistoryKept));
  EXPECT_EQ(p.history.back().second, 40);
}

std::vector<MagazinePage> Pages() {
  return {{"mainmenu.vka", 1, "Welcome aboard\nThe quince and the medlar"},
          {"garden.vka", 2, "Marrowfat peas came up in March.\nQuinces later."},
          {"garden.vka", 3, "Nothing about fruit here"}};
}

struct SearchCase {
  const char* name;
  const char* query;
  // Indexes into Pages(), not page numbers: page 2 of garden.vka is index 1.
  std::vector<size_t> pages;
};

class Search : public testing::TestWithParam<SearchCase> {};

TEST_P(Search, FindsThePagesWhereEveryWordBeginsAWord) {
  std::vector<size_t> found;
  // The limit of 10 is above the three pages, so it cannot hide a hit.
  for (const PageHit& h : SearchPages(Pages(), GetParam().query, 10)) found.push_back(h.page);
  EXPECT_EQ(found, GetParam().pages);
}

// Query words match from the start of a word: "quince peas" finds index 1 through "Quinces" and
// "peas", while index 0 has the quince but no peas. A query left without words finds nothing
// rather than everything.
const SearchCase kSearchCases[] = {
    {"OneWord", "medlar", {0}},
    {"CaseIgnored", "MEDLAR", {0}},
    {"PrefixOfAWord", "quin", {0, 1}},
    {"NotInsideAWord", "edlar", {}},
    {"EveryWordMustBeThere", "quince peas", {1}},
    {"PunctuationIsNotAWord", "march.", {1}},
    {"NoWordsNoHits", "  ,. ", {}},
};
// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shelf, Search, testing::ValuesIn(kSearchCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SearchIndex, TheContextIsOneLineAroundTheMatch) {
  // The 80 letters push the match far enough in that the context has to be cut at its start, which
  // the leading "..." marks. The line break after the match must come out as a space.
  std::vector<MagazinePage> pages = {{"a.vka", 1, std::string(80, 'x') + " the medlar\nnext"}};
  std::vector<PageHit> hits = SearchPages(pages, "medlar", 10);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NE(hits[0].context.find("the medlar next"), std::string::npos) << hits[0].context;
  EXPECT_EQ(hits[0].context.rfind("...", 0), 0u);
}

TEST(SearchIndex, TheTextFileKeepsTabsBackslashesAndLineBreaksApart) {
  std::vector<MagazinePage> pages = {{"a.vka", 1, "one\ntwo \\ three"}, {"b.vka", -2, ""}};
  const std::string file = FormatTextFile(pages);
  // One line per page: the break inside the first text must be escaped, and its backslash too, or
  // parsing could not tell them apart. The junk line added below is skipped without losing the
  // pages before it.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2);
  std::vector<MagazinePage> back = ParseTextFile(file + "junk line\n");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].text, "one\ntwo \\ three");
  EXPECT_EQ(back[1].page, -2);
}

TEST(SearchIndex, EveryPageOfEveryDocumentIsRead) {
  const std::string root = MakeTempDir("vkmag-shelf");
  WriteArchive(StandardMagazine(false), root + "/m");
  const std::vector<MagazinePage> pages = ReadMagazinePages(root + "/m");
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.front().document, "mainmenu.vka");
  size_t withText = 0;
  // Single pages may be empty, so only the presence of some text is required.
  for (const MagazinePage& p : pages) withText += p.text.empty() ? 0 : 1;
  EXPECT_GT(withText, 0u);
  fs::remove_all(root);
}

TEST(Covers, AScreenShrinksToTheMeanOfEachBlock) {
  std::vector<uint16_t> screen(640 * 480, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) screen[y * 640 + x] = x < 320 ? 0xFFFF : 0x0000;
  // The second argument is the row length in pixels, not bytes. Both corner blocks lie wholly in
  // one flat half, so their means must be exactly white and black, with nothing lost to rounding.
  const Cover c = ShrinkScreen(screen.data(), 640);
  ASSERT_EQ(c.pixels.size(), static_cast<size_t>(kCoverWidth * kCoverHeight));
  EXPECT_EQ(c.pixels[0], 0xFFFF);
  EXPECT_EQ(c.pixels[kCoverWidth - 1], 0x0000);
}

}  // namespace
