/*
 * Damages a sound magazine in one place at a time and looks for the line the magazine check should
 * give about it. Each test edits a fixture in memory; Check then writes it to disk, opens it as a
 * magazine source and returns the findings as text lines. One large table covers the single
 * faults, while separate tests cover the undamaged magazine, the difference between a warning and
 * a fault, and a document cut off inside a page record.
 */
#include <gtest/gtest.h>

#include <functional>

#include "magazine/magazine_check.h"
#include "magazine_fixture.h"
#include "test_songs.h"

namespace {
// The fixture is written here, so a test makes its changes before the call and may call again
// after more changes. EXPECT is used because ASSERT needs a function that returns void; a failed
// Open is therefore reported, but the check still goes on with that source.
std::vector<std::string> Check(MagazineFixture& m) {
  m.Write();
  MagazineSource source;
  std::string error;
  EXPECT_TRUE(source.Open(m.folder.string(), &error)) << error;
  MagazineIndex index(source);
  return CheckMagazine(index);
}

// No findings give "", so a comparison with "" both demands a clean result and prints every
// unexpected line when it fails.
std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(Check, ASoundMagazinePasses) {
  MagazineFixture m;
  // Warnings come back in the same list as faults, so the standard fixture must not cause even a
  // warning.
  EXPECT_EQ(Join(Check(m)), "");
}

TEST(Check, FindsEachKindOfFault) {
  // breakIt changes the fixture before it is written; line is a piece of the expected finding, and
  // what only labels a failure.
  struct Case {
    const char* what;
    std::function<void(MagazineFixture&)> breakIt;
    const char* line;
  };
  // The numbers in the expected lines follow from the fixture's data, so changing the fixture can
  // break rows here. An 8x6 picture takes 4 + 2 * 8 * 6 = 100 bytes, and one byte more makes the
  // 101 of "holds 101 bytes". The tinko.xm sample needs 64 bytes at 688, so it ends at 752;
  // cutting 10 bytes off the song leaves 742. Some rows stop before the end of the message, to
  // leave its remaining wording free.
  const Case cases[] = {
      {"missing fixed picture", [](MagazineFixture& m) { m.entries.erase("k_left.btm"); },
       "k_left.btm: picture k_left.btm is missing"},
      {"missing frame", [](MagazineFixture& m) { m.entries.erase("a15.btm"); },
       "a15.btm: picture a15.btm is missing"},
      {"missing cover", [](MagazineFixture& m) { m.entries.erase("cov07.btm"); },
       "cov07.btm: picture cov07.btm is missing"},
      {"picture longer than its header", [](MagazineFixture& m) { m["a01.btm"].push_back(0); },
       "a01.btm: picture a01.btm says 8x6 (100 bytes) but holds 101 bytes"},
      {"picture shorter than its header", [](MagazineFixture& m) { m["endcov.btm"].resize(10); },
       "endcov.btm: picture endcov.btm says 640x480"},
      {"small background", [](MagazineFixture& m) { m["bgrnd.btm"] = m.Picture(320, 240, 1); },
       "bgrnd.btm: is 320x240; it is centred on the 640x480 screen"},
      {"large end picture", [](MagazineFixture& m) { m["endcov.btm"] = m.Picture(800, 600, 1); },
       "endcov.btm: is 800x600; it is centred on the 640x480 screen, so anything else is cut "
       "off or framed by black: make it 640x480"},
      {"small first cover", [](MagazineFixture& m) { m["cov00.btm"] = m.Picture(320, 240, 1); },
       "cov00.btm: is 320x240; it is centred"},
      {"corner frame too large", [](MagazineFixture& m) { m["a05.btm"] = m.Picture(120, 40, 1); },
       "a05.btm: is 120x40; it is drawn over its button, and beyond 97x35 it covers the faces "
       "around it"},
      {"pressed button too wide", [](MagazineFixture& m) { m["help.btm"] = m.Picture(90, 12, 1); },
       "help.btm: is 90x12; it is drawn over its button, and beyond 76x12"},
      {"small lens picture", [](MagazineFixture& m) { m["balls.btm"] = m.Picture(640, 200, 1); },
       "balls.btm: is 640x200; the lens takes a 640x320 area of it"},
      {"short lens map", [](MagazineFixture& m) { m["glass.gry"].resize(100); },
       "glass.gry: 100 bytes, the lens map is 51200"},
      {"song not XM", [](MagazineFixture& m) { m["tinko.xm"].assign(400, 'x'); },
       "tinko.xm: missing or not an XM song"},
      {"song cut short in its sample",
       [](MagazineFixture& m) { m["tinko.xm"].resize(m["tinko.xm"].size() - 10); },
       "tinko.xm: is cut short: sample 1 of instrument 1 of 1 needs 64 bytes at 688 and the file "
       "ends at 742; it would play silence there"},
      {"song cut short in its patterns", [](MagazineFixture& m) { m["morle.xm"].resize(350); },
       "morle.xm: is cut short: pattern 0 of 1"},
      {"song cut short in its header", [](MagazineFixture& m) { m["sparin.xm"].resize(70); },
       "sparin.xm: is cut short: the song's header"},
      {"song silent at first",
       [](MagazineFixture& m) { m["dulvaset.xm"] = WriteXm(TestSong(4, 64)); },
       "dulvaset.xm: warning: nothing is heard in its first 3 seconds"},
      {"song missing", [](MagazineFixture& m) { m.entries.erase("intro.xm"); },
       "intro.xm: missing or not an XM song"},
      {"intro song of 16-row patterns",
       [](MagazineFixture& m) { m["intro.xm"] = TestLoopSong("intro"); },
       "intro.xm: its first pattern has 16 rows, short of row 52 the intro waits for"},
      {"intro song of no orders", [](MagazineFixture& m) { m["intro.xm"][64] = 0; },
       "intro.xm: its first order plays no pattern"},
      {"closing text without zero", [](MagazineFixture& m) { m["total.txt"].pop_back(); },
       "total.txt: has no closing zero byte"},
      {"closing text missing", [](MagazineFixture& m) { m.entries.erase("total.txt"); },
       "total.txt: missing"},
      {"font width table missing", [](MagazineFixture& m) { m.entries.erase("font2.vks"); },
       "font2.vks: missing or empty"},
      {"shell document missing", [](MagazineFixture& m) { m.documents.erase("credits.vka"); },
       "credits.vka: document is missing"},
      {"document that does not parse",
       [](MagazineFixture& m) {
         // The document leaves the list of built documents and comes back as a raw entry, since
         // three bytes cannot be described as a VkaDocument. They fall short of the 88-byte
         // header.
         m.documents.erase("help.vka"), m["help.vka"] = {1, 2, 3};
       },
       "help.vka: shorter than the 88-byte header"},
      {"link to a missing document",
       [](MagazineFixture& m) { m.documents["help.vka"].pages[0].links[0].name = "nothere.vka"; },
       "help.vka page 1: link 1: document nothere.vka is missing"},
      {"link past the last page",
       [](MagazineFixture& m) { m.documents["music.vka"].pages[0].links[0].page = 9; },
       "music.vka page 1: link 1: mainmenu.vka has no page 9"},
      {"link to a negative page",
       [](MagazineFixture& m) { m.documents["music.vka"].pages[0].links[0].page = -1; },
       "link 1: page -1 does not exist"},
      {"link to a missing song",
       [](MagazineFixture& m) { m.documents["mainmenu.vka"].pages[0].links[2].name = "gone.xm"; },
       "mainmenu.vka page 1: link 3: song gone.xm is missing or not an XM song"},
      {"silence in capitals is a song name",
       [](MagazineFixture& m) { m.documents["mainmenu.vka"].pages[0].links[3].name = "SILENCE"; },
       "link 4: song SILENCE is missing"},
      {"link that can never be hit",
       [](MagazineFixture& m) { m.documents["credits.vka"].pages[0].links[0].right = 61; },
       "credits.vka page 1: link 1: its rectangle is empty"},
      {"link name too long",
       [](MagazineFixture& m) {
         // Nine letters and ".vka" make 13 characters, one over the limit of 12.
         m.documents["credits.vka"].pages[0].links[0].name = "abcdefghi.vka";
       },
       "credits.vka page 1: link 1: name longer than 12 characters"},
      {"too many links",
       [](MagazineFixture& m) {
         // One link more than the 40 allowed, each with a good target, so that the count is what
         // is wrong.
         m.documents["credits.vka"].pages[0].links.assign(41, Link(1, "mainmenu.vka"));
       },
       "credits.vka page 1: 41 links, the reader holds at most 40"},
      {"text off the right edge",
       [](MagazineFixture& m) {
         m.documents["help.vka"].pages[0] = TextPage(1, std::string(100, 'w'));
       },
       "help.vka page 1: text runs outside the page on the page's line 1"},
      {"text below the bottom",
       [](MagazineFixture& m) {
         m.documents["help.vka"].pages[0] = TextPage(1, std::string(24, '\r') + "x");
       },
       "help.vka page 1: text runs outside the page on the page's line 25"},
      {"picture off the page",
       [](MagazineFixture& m) { m.documents["mainmenu.vka"].pages[0].pictures[0].x = 610; },
       "mainmenu.vka page 1: picture pic.btm at (610, 60) reaches outside the page (40x30)"},
      {"picture above the page",
       [](MagazineFixture& m) { m.documents["mainmenu.vka"].pages[0].pictures[0].y = 30; },
       "reaches outside the page"},
      {"opaque picture over text",
       [](MagazineFixture& m) {
         VkaPage& p = m.documents["mainmenu.vka"].pages[0];
         // At (40, 35) the picture lies over the page's first line of text. The expected line is a
         // warning, not a fault.
         p.pictures[0] = {"pic.btm", 40, 35, 0, true};
       },
       "mainmenu.vka page 1: warning: picture pic.btm is opaque and covers text on the page's "
       "line 1"},
      {"opaque picture over a link",
       [](MagazineFixture& m) {
         VkaPage& p = m.documents["mainmenu.vka"].pages[0];
         // The picture is 40x30, so from (200, 100) it reaches past the link's right edge at 230
         // and its bottom edge at 120. The link starts at the same corner and is covered whole.
         p.pictures[0] = {"pic.btm", 200, 100, 0, true};
         p.links[0] = {200, 100, 230, 120, 1, "story.vka", true};
       },
       "mainmenu.vka page 1: warning: picture pic.btm is opaque and covers link 1 (to story.vka)"},
      {"picture missing",
       [](MagazineFixture& m) {
         m.documents["mainmenu.vka"].pages[0].pictures[0].name = "nopic.btm";
       },
       "mainmenu.vka page 1: picture nopic.btm is missing"},
      {"page missing from the directory",
       [](MagazineFixture& m) { m.documents["story.vka"].pages[0].number = 3; },
       "story.vka: page 2 of 2 is not in the directory"},
      {"title too wide",
       [](MagazineFixture& m) { m.documents["story.vka"].title = std::string(70, 'T'); },
       "story.vka: title is wider than 400 pixels"},
      {"glyph the font lacks",
       [](MagazineFixture& m) {
         // The sheet is cut to 2600 bytes, too short to hold a glyph for 'z', which is character
         // 122.
         m["font3.vkf"].resize(260 * 10);
         // The hex escape stops at the first z, which is no hex digit, so the text is byte 4
         // followed by three z's. A letter from a to f there would be taken into the escape.
         m.documents["help.vka"].pages[0] = TextPage(1, "\x04zzz");
       },
       "help.vka page 1: character 122 has no glyph in font3"},
      {"entry name too long", [](MagazineFixture& m) { m["abcdefghijklm"] = {1}; },
       "abcdefghijklm: name longer than 12 characters"},
  };
  for (const Case& c : cases) {
    // A new fixture for every row, so that no damage carries over into the next one.
    MagazineFixture m;
    c.breakIt(m);
    std::string found = Join(Check(m));
    // The line is searched for, not compared with the whole result, because one change can cause
    // several findings: a missing document also leaves links to it without a target. EXPECT lets
    // the remaining rows run after a failure, and the message shows everything that was found.
    EXPECT_NE(found.find(c.line), std::string::npos) << c.what << ":\n" << found;
  }
}

// A warning is told, but the magazine stays sound.
TEST(Check, AWarningIsNotAFault) {
  MagazineFixture m;
  // TestSong gives patterns without notes, so four patterns of 64 rows play as silence.
  m["dulvaset.xm"] = WriteXm(TestSong(4, 64));
  std::vector<std::string> lines = Check(m);
  // ASSERT, because lines[0] is read next and does not exist in an empty list.
  ASSERT_EQ(lines.size(), 1u) << Join(lines);
  EXPECT_TRUE(IsCheckWarning(lines[0]));
  // A document nothing leads to is checked, and warned of.
  MagazineFixture lonely;
  // The copy has a name that no button or link uses. Its link is damaged as well, to show that an
  // unreachable document still has its pages checked and is not merely warned of.
  lonely.documents["lonely.vka"] = lonely.documents["story.vka"];
  lonely.documents["lonely.vka"].pages[1].links[0].page = 7;  // its page 1
  std::string found = Join(Check(lonely));
  EXPECT_NE(found.find("lonely.vka: warning: no button or link leads to it"), std::string::npos)
      << found;
  EXPECT_NE(found.find("lonely.vka page 1: link 1: mainmenu.vka has no page 7"), std::string::npos)
      << found;
  // The word must stand right after the entry's name to make a line a warning. Here it comes
  // later, inside the text of a fault, and the line remains a fault.
  EXPECT_FALSE(IsCheckWarning("dulvaset.xm: is cut short: warning: x"));
}

TEST(Check, ABrokenPageRecordIsNamed) {
  MagazineFixture m;
  m.Write();
  // The bytes are taken after the first Write, when the built document can be read as an entry.
  std::vector<uint8_t> doc = m["credits.vka"];
  doc.resize(doc.size() - 20);  // into the link list
  // Without this the second Write, inside Check, would have a whole document to build under the
  // same name as the shortened bytes.
  m.documents.erase("credits.vka");
  m["credits.vka"] = doc;
  std::string found = Join(Check(m));
  // Only the place is asserted, document and page, not which part of the record ran out.
  EXPECT_NE(found.find("credits.vka page 1: "), std::string::npos) << found;
}
}  // namespace
