/*
 * Checks the markup compiler and its reverse, DumpMarkup: source to document bytes, and bytes to
 * source and back. Compile and Parse turn a snippet into a VkaDocument whose fields the tests
 * read, while tables of faulty snippets call CompileMarkup directly and compare its messages. What
 * can be checked depends on what is passed in: FontWidths lets text links be placed and text be
 * measured against the page, and a MarkupMagazine lets names be looked up.
 */
#include "assets/markup.h"

#include <gtest/gtest.h>

#include "assets/font_builder.h"
#include "assets/vka_document.h"
#include "base/byte_reader.h"

namespace {
// The default FontWidths has no width table, so source with text links needs fonts passed in. A
// fault fails the test without stopping it, and the caller goes on with whatever bytes came back.
std::vector<uint8_t> Compile(const std::string& src, const FontWidths& fonts = FontWidths()) {
  std::vector<uint8_t> out;
  std::vector<std::string> errors;
  bool ok = CompileMarkup(src, fonts, &out, &errors);
  std::string all;
  for (const std::string& e : errors) all += e + "\n";
  EXPECT_TRUE(ok) << all;
  return out;
}

VkaDocument Parse(const std::vector<uint8_t>& bytes) {
  VkaDocument doc;
  std::string error;
  EXPECT_TRUE(ParseDocument(bytes.data(), bytes.size(), &doc, &error)) << error;
  return doc;
}

std::vector<uint8_t> Text(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(Markup, ExpressesEveryField) {
  std::vector<uint8_t> bytes = Compile(
      "@head 01 02 03 04\n"
      "@title Caf\xC3\xA9 & {{friends}\n"
      "@page 2\n"
      "@pic logo.btm 10 60 keyed\n"
      "@pic box.btm 0 35 opaque\n"
      "@link 1 2 3 4 3 other.vka\n"
      "@link 5 6 7 8 0 morle.xm\n"
      "{f2}Head{f1}line\n"
      "{f3}x{nop}{x0A}{x01}\\\n"
      "@page 1\n"
      "\n"
      "first\n"
      "\n"
      "\n");
  VkaDocument doc = Parse(bytes);
  EXPECT_EQ(doc.head, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  // A doubled { stands for one literal brace, a lone } needs no doubling, and the UTF-8 é is
  // stored as code page 437 byte 82.
  EXPECT_EQ(doc.title, "Caf\x82 & {friends}");
  ASSERT_EQ(doc.pages.size(), 2u);
  const VkaPage& p2 = doc.pages[0];
  EXPECT_EQ(p2.number, 2);
  ASSERT_EQ(p2.pictures.size(), 2u);
  EXPECT_EQ(p2.pictures[0].name, "logo.btm");
  EXPECT_EQ(p2.pictures[0].x, 10);
  EXPECT_EQ(p2.pictures[0].y, 60);
  EXPECT_EQ(p2.pictures[0].transparent, 1);
  EXPECT_EQ(p2.pictures[1].transparent, 0);
  ASSERT_EQ(p2.links.size(), 2u);
  EXPECT_EQ(p2.links[0].left, 1);
  EXPECT_EQ(p2.links[0].top, 2);
  EXPECT_EQ(p2.links[0].right, 3);
  EXPECT_EQ(p2.links[0].bottom, 4);
  EXPECT_EQ(p2.links[0].page, 3);
  EXPECT_EQ(p2.links[0].name, "other.vka");
  EXPECT_EQ(p2.links[1].page, 0);
  // {f1}, {f2} and {f3} give the bytes 02, 03 and 04, {nop} gives 05 and {xNN} the byte it names.
  // A source line's end gives \r, but the backslash after {x01} takes that break away, so the text
  // ends with 01.
  EXPECT_EQ(p2.text, Text("\x03Head\x02line\r\x04x\x05\x0A\x01"));
  // Blank lines inside a page are breaks; blank lines at its end are spacing.
  EXPECT_EQ(doc.pages[1].number, 1);
  EXPECT_EQ(doc.pages[1].text, Text("\rfirst\r"));
  ASSERT_NE(doc.FindPage(1), nullptr);
  EXPECT_EQ(doc.FindPage(1)->number, 1);
}

TEST(Markup, ReportsFaultsWithTheirLines) {
  struct Case {
    const char* what;
    const char* source;
    const char* message;
  };
  // A message starts with the source line, or with line and column, both counted from 1: the curly
  // quote is at 2:3. The last source is split into two literals because \xA0b would be read as one
  // hex escape.
  const Case cases[] = {
      {"text before a page", "hello\n@page 1\n", "1: text before"},
      {"unknown tag", "@page 1\n{bold}x\n", "2: unknown tag"},
      {"open brace", "@page 1\nx{f1\n", "2: '{' without '}'"},
      {"end byte", "@page 1\n{xFF}\n", "would end the text"},
      {"long picture name", "@page 1\n@pic abcdefghijklm.btm 0 35\n", "longer than 12"},
      {"bad link", "@page 1\n@link 1 2 3 x 1 a.vka\n", "2: @link"},
      {"unclosed text link", "@page 1\n{link a.vka 1}x\n", "not closed"},
      {"text link without widths", "@page 1\n{link a.vka 1}x{/link}\n", "width table of font 1"},
      {"no cp437 character", "@page 1\n\xE2\x82\xAC\n", "no code page 437"},
      {"tab", "@page 1\na\tb\n", "tab"},
      {"a heart is the byte of {f2}", "@page 1\n\xE2\x99\xA5\n",
       "2:1: '\xE2\x99\xA5' is code page 437 byte 03"},
      {"a curly quote, at its column", "@page 1\nIt\xE2\x80\x99s\n",
       "2:3: '\xE2\x80\x99' has no code page 437 character; write ''' instead"},
      {"a long dash", "@page 1\na \xE2\x80\x94 b\n",
       "2:3: '\xE2\x80\x94' has no code page 437 character; write '-' instead"},
      {"a link left open before the next", "@page 1\n{link a.vka 1}x\n{link b.vka 1}y{/link}\n",
       "2:1: link to a.vka not closed before the next link (line 3): write {/link} after its text"},
      {"a document without pages", "@title Empty\n# nothing yet\n",
       "2: no @page: the reader shows a document's pages"},
      {"a note is a line break", "@page 1\n\xE2\x99\xAA\n", "reads as a line break"},
      {"no-break space ends the text",
       "@page 1\na\xC2\xA0"
       "b\n",
       "byte FF"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::vector<std::string> errors;
    EXPECT_FALSE(CompileMarkup(c.source, FontWidths(), &out, &errors)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    ASSERT_FALSE(errors.empty()) << c.what;
    bool named = false;
    for (const std::string& e : errors) named = named || e.find(c.message) != std::string::npos;
    EXPECT_TRUE(named) << c.what << ": " << errors[0];
  }
}

// Documents as other programs may have written them, byte by byte.
std::vector<uint8_t> Canonical(const VkaDocument& doc) {
  return SerializeDocument(doc);
}

// The order matters: CanonicalDocumentsDumpStructured picks cases 0 (plain), 1 (rich) and 3 (gap)
// by index, so add new cases at the end.
std::vector<std::vector<uint8_t>> RoundTripCases() {
  std::vector<std::vector<uint8_t>> out;
  VkaDocument plain;
  plain.title = "Plain";
  VkaPage page;
  page.number = 1;
  page.text = Text("\x02Hello\rworld");
  plain.pages.push_back(page);
  out.push_back(Canonical(plain));

  VkaDocument rich = plain;
  rich.head = {0xDE, 0xAD, 0xBE, 0xEF};
  rich.title = " leading blank, {brace}, \x01 and \x9B\\";
  // These pieces would change their meaning if dumped as they stand: # opens a comment, @ a
  // directive, a backslash at a line's end removes the break, and blank lines at the end of a page
  // are dropped.
  rich.pages[0].text = Text("#not a comment\r@not a directive\r\r  spaced  \rends with \\\r\r\r");
  rich.pages[0].pictures.push_back({"pic.btm", -3, 40, 7, true});
  rich.pages[0].links.push_back({10, 20, 30, 40, 0, "silence", true});
  VkaPage second;
  second.number = 7;
  second.text = Text("\r");
  rich.pages.push_back(second);
  VkaPage empty;
  empty.number = 3;
  rich.pages.push_back(empty);
  VkaPage controls;
  controls.number = 2;
  // The length is given because the text begins with a zero byte, where a plain C string would
  // end.
  controls.text = Text(std::string("\x00\x01\x06\x0A\x7F\xFE{", 7));
  rich.pages.push_back(controls);
  out.push_back(Canonical(rich));

  VkaDocument none;
  out.push_back(Canonical(none));

  // A gap between the directory and the record, and bytes after the end.
  std::vector<uint8_t> gap = Canonical(plain);
  // The title ends at byte 87 and the single 8-byte directory entry fills 88 to 95, so two new
  // bytes push the record from 96 to 98. The entry's offset, at 92, and the value that opens the
  // record both grow by 2 to follow the move.
  gap.insert(gap.begin() + 96, {0xAA, 0xBB});
  PutU32(&gap[92], GetU32(&gap[92]) + 2);
  PutU32(&gap[98], GetU32(&gap[98]) + 2);
  gap.push_back(0x55);
  out.push_back(gap);

  // Two directory entries sharing one record.
  VkaDocument twice = plain;
  twice.pages.push_back(page);
  std::vector<uint8_t> shared = Canonical(twice);
  // Entries are 8 bytes apart, so 92 and 100 hold the offsets of the first and second entry; both
  // now lead to the first record.
  PutU32(&shared[100], GetU32(&shared[92]));
  out.push_back(shared);

  // Garbage after a name's terminator, and a title with no terminator at all.
  std::vector<uint8_t> garbage = Canonical(rich);
  garbage[8 + 60] = 'Z';
  std::fill(garbage.begin() + 8, garbage.begin() + 88, 'T');
  out.push_back(garbage);

  // Not a document at all.
  out.push_back({1, 2, 3});
  out.push_back({});
  return out;
}

TEST(Markup, DumpThenBuildGivesTheSameBytes) {
  int index = 0;
  for (const std::vector<uint8_t>& bytes : RoundTripCases()) {
    std::string text = DumpMarkup(bytes.data(), bytes.size());
    std::vector<uint8_t> again = Compile(text);
    EXPECT_EQ(again, bytes) << "case " << index << "\n" << text;
    ++index;
  }
}

TEST(Markup, CanonicalDocumentsDumpStructured) {
  std::vector<std::vector<uint8_t>> cases = RoundTripCases();
  EXPECT_EQ(DumpMarkup(cases[0].data(), cases[0].size()).find("@raw"), std::string::npos);
  EXPECT_EQ(DumpMarkup(cases[1].data(), cases[1].size()).find("@raw"), std::string::npos);
  // Case 3 has a gap and a trailing byte that canonical output lacks, so its dump needs @raw. The
  // search covers the whole dump, so the text of cases 0 and 1 must not contain that word.
  EXPECT_NE(DumpMarkup(cases[3].data(), cases[3].size()).find("@raw"), std::string::npos);
}

// A reference of the page layout for one line of text: glyph cells copied whole.
std::vector<uint16_t> LayOut(const VkaPage& page, const BuiltFont& font) {
  std::vector<uint16_t> canvas(640 * 320, 0);
  int x = 50, row = 5;
  for (uint8_t b : page.text) {
    if (b >= 2 && b <= 5) continue;
    if (b == '\r') {
      x = 50;
      row += 13;
      continue;
    }
    // Glyph g starts at pixel g x 130, as a cell is 10 x 13. The next glyph starts after this
    // one's width, not after 10 columns, and its cell overwrites what it overlaps. The caller must
    // keep every cell inside the canvas.
    int g = CellIndex(b);
    for (int y = 0; y < 13; ++y)
      for (int c = 0; c < 10; ++c)
        canvas[static_cast<size_t>(row + y) * 640 + x + c] = GetU16(
            &font.sheet[(static_cast<size_t>(g) * 130 + static_cast<size_t>(y) * 10 + c) * 2]);
    x += font.widths[static_cast<size_t>(g)];
  }
  return canvas;
}

TEST(Markup, TextLinkRectangleHoldsExactlyItsText) {
  BuiltFont font;
  std::string error;
  ASSERT_TRUE(
      BuildFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", FontLook(), &font, &error))
      << error;
  FontWidths fonts;
  fonts.table = {font.widths, font.widths, font.widths};
  // Only the linked word is drawn, so every ink pixel belongs to it.
  VkaDocument doc = Parse(Compile("@page 1\n\n{link story.vka 2}Hello{/link}\n", fonts));
  const VkaPage& p = doc.pages[0];
  ASSERT_EQ(p.links.size(), 1u);
  const VkaLink& l = p.links[0];
  EXPECT_EQ(l.name, "story.vka");
  EXPECT_EQ(l.page, 2);
  int advance = 0;
  for (char c : std::string("Hello"))
    advance += font.widths[static_cast<size_t>(CellIndex(static_cast<uint8_t>(c)))];
  // Screen rows: the text's second line starts at PageCanvas row 18, screen row 98.
  EXPECT_EQ(l.left, 49);
  EXPECT_EQ(l.right, 50 + advance);
  // A link's Y is 40 less than the screen row, and its edges lie just outside the text. The word
  // covers rows 98 to 110, so top is 97 - 40 = 57 and bottom is 111 - 40 = 71.
  EXPECT_EQ(l.top + 40, 97);
  EXPECT_EQ(l.bottom + 40, 98 + 13);
  std::vector<uint16_t> canvas = LayOut(p, font);
  int ink = 0;
  for (int row = 0; row < 320; ++row)
    for (int x = 0; x < 640; ++x) {
      if (canvas[static_cast<size_t>(row) * 640 + x] == 0) continue;
      ++ink;
      int sy = row + 80;
      EXPECT_TRUE(l.left < x && x < l.right && l.top + 40 < sy && sy < l.bottom + 40)
          << x << "," << sy;
    }
  // Without this an empty canvas would pass, as the loop would compare nothing.
  EXPECT_GT(ink, 20);
}

TEST(Markup, TextLinkOverALineBreakBecomesOneLinkALine) {
  // Font 1 is 6 wide and font 2 is 8, so the edges show which table was used: cd runs from 50 + 12
  // to 50 + 24, ef from 50 to 50 + 16. A top is the line's canvas row plus 39, thus 44 and 57.
  FontWidths fonts;
  fonts.table[0].assign(256, 6);
  fonts.table[1].assign(256, 8);
  VkaDocument doc = Parse(
      Compile("@page 1\nab{link a.vka 1}cd\n{f2}ef{/link}gh\n{play morle.xm}x{/link}\n", fonts));
  const std::vector<VkaLink>& links = doc.pages[0].links;
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].left, 50 + 12 - 1);
  EXPECT_EQ(links[0].right, 50 + 24);
  EXPECT_EQ(links[0].top, 5 + 39);
  EXPECT_EQ(links[1].left, 49);
  EXPECT_EQ(links[1].right, 50 + 16);
  EXPECT_EQ(links[1].top, 18 + 39);
  EXPECT_EQ(links[1].name, "a.vka");
  EXPECT_EQ(links[2].page, 0);
  EXPECT_EQ(links[2].name, "morle.xm");
  EXPECT_EQ(links[2].right, 50 + 8) << "font 2 carries over the line break";
}
}  // namespace

namespace {
// The heart, byte 03, is refused in ReportsFaultsWithTheirLines because that byte switches fonts;
// 01 and 06 do not, so they pass in title and text.
TEST(Markup, EveryPictureOfAControlCodeTheFontDrawsIsText) {
  // The smiley is byte 01 and the spade 06: the font has a glyph for each.
  VkaDocument doc = Parse(Compile("@title \xE2\x98\xBA\n@page 1\n\xE2\x98\xBA\xE2\x99\xA0\n"));
  EXPECT_EQ(doc.title, "\x01");
  EXPECT_EQ(doc.pages[0].text, Text("\x01\x06\r"));
}

// With the widths known, text that would leave the 640 x 320 page is reported on the source
// line that draws it, with the page's own line number beside it.
TEST(Markup, TextOutsideThePageNamesTheSourceLine) {
  FontWidths fonts;
  fonts.table[0].assign(256, 10);
  struct Case {
    const char* what;
    std::string source;
    std::string message;
  };
  std::string longLine(60, 'x');  // 50 + 60 x 10 = 650 columns
  std::string lines;
  for (int i = 0; i < 25; ++i) lines += "line\n";
  const Case cases[] = {
      {"too wide", "# a comment\n@page 1\nfirst\n\n" + longLine + "\n",
       "5: text runs outside the page on the right (font 1, page 1, its line 3, column 640"},
      {"too long", "@page 2\n" + lines,
       "26: text runs below the page (page 2, its line 25; 24 lines fit)"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::vector<std::string> errors;
    EXPECT_FALSE(CompileMarkup(c.source, fonts, &out, &errors)) << c.what;
    ASSERT_EQ(errors.size(), 1u) << c.what;
    // Searching backwards from position 0 matches only at the start of the error, so the line
    // number is checked as well.
    EXPECT_EQ(errors[0].rfind(c.message, 0), 0u) << c.what << ": " << errors[0];
  }
  // Exactly 59 cells end at column 640 and exactly 24 lines fill the page.
  std::string lines24;
  for (int i = 0; i < 24; ++i) lines24 += std::string(59, 'x') + "\n";
  Compile("@page 1\n" + lines24, fonts);
}

TEST(Markup, NamesAreCheckedAgainstTheMagazineWhenItIsKnown) {
  MarkupMagazine magazine;
  magazine.pictures["logo.btm"] = {100, 50};
  magazine.pictures["huge.btm"] = {700, 400};
  magazine.pages["mainmenu.vka"] = {1, 2};
  magazine.documents = {"mainmenu.vka"};
  magazine.songs = {"morle.xm"};
  struct Case {
    const char* what;
    std::string line;
    std::string message;  // empty: compiles
  };
  // A 100 x 50 picture may have X up to 640 - 100 = 540 and, as the page's top is Y 35, Y up to 35
  // + 320 - 50 = 305. In a link, page 0 makes the name a song or silence, another page makes it a
  // document.
  const Case cases[] = {
      {"picture known, any case", "@pic LOGO.BTM 0 35", ""},
      {"missing picture", "@pic nothere.btm 0 35", "2: picture nothere.btm is not in the magazine"},
      {"a misspelt picture", "@pic logo.bmt 0 35",
       "2: picture logo.bmt is not in the magazine "
       "(did you mean 'logo.btm'?)"},
      {"a picture larger than the page", "@pic huge.btm 0 35",
       "2: picture huge.btm (700x400) is larger than the 640x320 page"},
      {"a misspelt document", "{link mainmenu.vak 1}x{/link}",
       "2:1: document mainmenu.vak is not in the magazine (did you mean 'mainmenu.vka'?)"},
      {"a page the document lacks", "{link mainmenu.vka 9}x{/link}",
       "2:1: mainmenu.vka has no page 9 (its pages: 1, 2)"},
      {"picture past the right edge", "@pic logo.btm 541 35", "X from 0 to 540, Y from 35 to 305"},
      {"picture above the page", "@pic logo.btm 0 34", "reaches outside the page"},
      {"missing document", "@link 1 1 9 9 1 story.vka", "2: document story.vka is not in"},
      {"missing song", "@link 1 1 9 9 0 nosong.xm", "2: song nosong.xm is not in"},
      {"silence is no song", "@link 1 1 9 9 0 silence", ""},
      {"known song", "@link 1 1 9 9 0 MORLE.XM", ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::vector<std::string> errors;
    bool ok = CompileMarkup("@page 1\n" + c.line + "\n", FontWidths(), &out, &errors, &magazine);
    EXPECT_EQ(ok, c.message.empty()) << c.what;
    if (!c.message.empty() && !errors.empty()) {
      // Only the first error is searched. The {link} cases also lack a width table, so the fault
      // in the name has to be reported ahead of that.
      EXPECT_NE(errors[0].find(c.message), std::string::npos) << c.what << ": " << errors[0];
    }
  }
}
}  // namespace

namespace {
// A character the font's outline font lacks is named where it is drawn, with its font.
TEST(Markup, AGlyphTheOutlineFontLacksIsNamedAtItsColumn) {
  FontWidths fonts;
  for (auto& t : fonts.table) t.assign(256, 6);
  // The index is the font number minus one, and the values are code page 437 bytes, not Unicode.
  fonts.lacking[1] = {0x01};  // font 2 has no smiley
  std::vector<uint8_t> out;
  std::vector<std::string> errors;
  EXPECT_TRUE(CompileMarkup("@page 1\n\xE2\x98\xBA in font 1\n", fonts, &out, &errors));
  EXPECT_FALSE(CompileMarkup("@page 1\nab{f2}c\xE2\x98\xBA\n", fonts, &out, &errors));
  ASSERT_EQ(errors.size(), 1u);
  // Columns count source characters, tags included: ab takes 1 and 2, {f2} 3 to 6, c 7, and the
  // smiley is at 8.
  EXPECT_EQ(errors[0].rfind("2:8: '\xE2\x98\xBA' is not in the outline font of font 2", 0), 0u)
      << errors[0];
}
}  // namespace
