// Page layout: text, pictures, title, page number and links of documents served by a real
// resource cache, compared pixel for pixel with a plain reference drawing.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "pages_fixture.h"

namespace pagestest {
namespace {

using Draw = std::function<void(RefPicture&, const TestFont (&)[3])>;

// One row of the layout table: the text goes through the reader, while `expect` draws the same
// page on a blank 640 by 320 reference. `name` becomes part of the test's name, so gtest needs it
// to be unique and made of letters, digits or underscores.
struct LayoutCase {
  const char* name;
  std::string text;
  Draw expect;  // draws the page canvas the text must give
};

class TextLayout : public PagesTest, public ::testing::WithParamInterface<LayoutCase> {};

// The font changes must come before Start, which writes `fonts` to files as they stand; a later
// change would reach the reference but not the reader. `expect` gets the same altered fonts, so
// both sides work with one set of advances.
TEST_P(TextLayout, PageCanvasMatchesReference) {
  // Font 1 gets a zero advance at 'Z' and a wide one at 'W'.
  fonts[0].widths['Z' - 32] = 0;
  // A cell is 10 pixels wide whatever its advance: 14 leaves a gap of 4 columns after 'W', while
  // the 0 of 'Z' makes the next glyph cover it.
  fonts[0].widths['W' - 32] = 14;
  fonts[2].glyphs = 100;       // font 3 holds glyphs 0..99 only
  // Lower-case letters are glyphs 65 to 90, all past this cut, so in this suite they do not move
  // the pen in font 2 and the next glyph lands on the same column.
  fonts[1].widths.resize(60);  // font 2's table ends at glyph 59
  Start();
  WriteDoc("doc.vka", OnePage(GetParam().text));
  view.Open("doc.vka", 1, 0);

  RefPicture ref(640, 320);
  GetParam().expect(ref, fonts);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), ref));
}

int64_t Line(int k) {
  return 5 + 13 * k;
}

// A byte draws glyph `byte - 32`, wrapped to eight bits, unless the reader acts on it: 0x02, 0x03
// and 0x04 choose fonts 1, 2 and 3, 0x05 is skipped and 0x0d starts a new line.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLayout,
    ::testing::Values(
        LayoutCase{"PlainLine", "Hello",
                   [](RefPicture& r, auto& f) { r.Text(f[0], 50, 5, "Hello"); }},
        LayoutCase{"LineBreakReturnsToColumn50",
                   "Ab\x0d"
                   "cd\x0d\x0d"
                   "e",
                   [](RefPicture& r, auto& f) {
                     r.Text(f[0], 50, Line(0), "Ab");
                     r.Text(f[0], 50, Line(1), "cd");
                     r.Text(f[0], 50, Line(3), "e");
                   }},
        LayoutCase{"LineFeedIsGlyph234",
                   "a\x0a"
                   "b",
                   [](RefPicture& r, auto& f) {
                     int64_t x = r.Glyph(f[0], 50, 5, 'a' - 32);
                     // 10 - 32 is -22, which is 234 as an unsigned byte. The pen moves on by that
                     // glyph's advance and stays on its row.
                     x = r.Glyph(f[0], x, 5, 234);
                     r.Glyph(f[0], x, 5, 'b' - 32);
                   }},
        LayoutCase{"Byte05IsSkipped",
                   "a\x05\x05"
                   "b",
                   [](RefPicture& r, auto& f) { r.Text(f[0], 50, 5, "ab"); }},
        LayoutCase{"CodesBelow32AreGlyphs", std::string("\x00\x01\x06\x0c\x0e\x1f", 6),
                   [](RefPicture& r, auto& f) {
                     // The text is built with an explicit length because it begins with a zero
                     // byte, which would otherwise end the string. Zero does not end the page text
                     // either: it wraps to glyph 224, and 0x1f to 255.
                     int64_t x = 50;
                     for (int g : {224, 225, 230, 236, 238, 255})
                       x = r.Glyph(f[0], x, 5, static_cast<uint8_t>(g));
                   }},
        LayoutCase{"FontCodesSwitch",
                   "a\x03"
                   "b\x04"
                   "c\x02"
                   "d",
                   [](RefPicture& r, auto& f) {
                     // Text returns the pen's column, so each font starts where the one before
                     // stopped. "a" moves it from 50 to 56, "b" has no advance in the shortened
                     // font 2, and "c" therefore covers "b" at 56.
                     int64_t x = r.Text(f[0], 50, 5, "a");
                     x = r.Text(f[1], x, 5, "b");
                     x = r.Text(f[2], x, 5, "c");
                     r.Text(f[0], x, 5, "d");
                   }},
        LayoutCase{"ZeroAndWideAdvances", "aZbWc",
                   [](RefPicture& r, auto& f) { r.Text(f[0], 50, 5, "aZbWc"); }},
        LayoutCase{"OnlyEndByte", "", [](RefPicture&, auto&) {}},
        LayoutCase{"ClippedAtRightEdge", std::string(100, 'm'),
                   [](RefPicture& r, auto& f) { r.Text(f[0], 50, 5, std::string(100, 'm')); }},
        LayoutCase{"ClippedAtBottom",
                   std::string(24, '\x0d') + "ab\x0d"
                                             "cd",
                   [](RefPicture& r, auto& f) { r.Text(f[0], 50, Line(24), "ab"); }},
        LayoutCase{"GlyphPastSheetDrawsNothing",
                   "\x04"
                   "a\x90"
                   "b\x02",
                   [](RefPicture& r, auto& f) {
                     // 0x90 is glyph 112, beyond the 100 on the sheet, so no pixel is drawn. Its
                     // width is still in the table, and the pen moves 9 pixels (8 + 112 % 3)
                     // before "b".
                     r.Text(f[2], 50, 5,
                            "a\x90"
                            "b");
                   }},
        LayoutCase{"GlyphPastWidthTableAdvancesZero",
                   "\x03"
                   "a\x7e"
                   "b\x02",
                   [](RefPicture& r, auto& f) {
                     // 0x7e is glyph 94, past the 60 widths, as are "a" and "b". The sheet does
                     // hold all three, so they are drawn over one another at column 50 and "b" is
                     // what remains.
                     r.Text(f[1], 50, 5,
                            "a\x7e"
                            "b");
                   }}),
    [](const auto& row) { return std::string(row.param.name); });

// The current font belongs to the view, not to a page or document. Page 1 ends in font 2, so page
// 2 begins in it; page 2 then switches to font 3, in which the second document begins. The order
// of the Open calls therefore decides the expected pictures.
TEST_F(PagesTest, FontCarriesAcrossPagesAndDocuments) {
  Start();
  vka::Document first = OnePage(
      "a\x03"
      "b");
  first.pages.push_back({2, "c\x04", {}, {}});
  WriteDoc("first.vka", first);
  WriteDoc("second.vka", OnePage("de"));

  view.Open("first.vka", 1, 0);
  RefPicture page1(640, 320);
  // The inner call draws "a" in font 1 and returns column 56, which becomes the start column of
  // "b" in font 2.
  page1.Text(fonts[1], page1.Text(fonts[0], 50, 5, "a"), 5, "b");
  EXPECT_TRUE(SamePicture(view.PageCanvas(), page1));

  view.Open("first.vka", 2, 0);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), PageOf(fonts[1], {"c"})));

  view.Open("second.vka", 1, 0);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), PageOf(fonts[2], {"de"})));
  // Title and page number stay in font 1 whatever the text switched to.
  RefPicture title(400, 14), number(50, 14);
  title.Text(fonts[0], 0, 0, "T");
  number.Text(fonts[0], 0, 0, "1/1");
  EXPECT_TRUE(SamePicture(view.TitleCanvas(), title));
  EXPECT_TRUE(SamePicture(view.PageNumberCanvas(), number));
}

TEST_F(PagesTest, TitleAndPageNumber) {
  Start();
  vka::Document doc;
  doc.title = "Spring issue";
  doc.pageCount = 12;
  for (int p = 1; p <= 12; ++p) doc.pages.push_back({p, "x", {}, {}});
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", 10, 0);

  RefPicture title(400, 14), number(50, 14);
  title.Text(fonts[0], 0, 0, "Spring issue");
  number.Text(fonts[0], 0, 0, "10/12");
  EXPECT_TRUE(SamePicture(view.TitleCanvas(), title));
  EXPECT_TRUE(SamePicture(view.PageNumberCanvas(), number));
  EXPECT_STREQ(view.Title(), "Spring issue");
  EXPECT_EQ(view.PageCount(), 12);
  EXPECT_EQ(view.CurrentPage(), 10);
}

TEST_F(PagesTest, TitleWithoutTerminatorClippedAt400) {
  Start();
  // 80 bytes with no NUL; the directory that follows must not become part of the title.
  std::string text(80, 'W');
  WriteDoc("doc.vka", OnePage("x", text));
  view.Open("doc.vka", 1, 0);
  RefPicture title(400, 14);
  // 'W' is glyph 55 with an advance of 6 in these fonts, so 80 of them take 480 pixels and the
  // last ones run off the 400-pixel canvas.
  title.Text(fonts[0], 0, 0, text);
  EXPECT_TRUE(SamePicture(view.TitleCanvas(), title));
  // The canvas cannot show where the title stops, so the string is compared too: it must end after
  // exactly 80 characters although the file holds no zero byte there.
  EXPECT_EQ(std::string(view.Title()), text);
}

TEST_F(PagesTest, ExtremePageNumbersFitTheirBuffer) {
  Start();
  vka::Document doc = OnePage("x");
  doc.pageCount = INT32_MIN;
  // The entry does carry the page number asked for, so the empty canvas expected below comes from
  // the negative count alone.
  doc.pages[0].number = INT32_MIN;
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", INT32_MIN, 0);
  RefPicture number(50, 14);
  // Each number takes 11 characters, so with the slash and the closing zero the text needs 24
  // bytes. On the 50-pixel canvas the pen reaches column 47 after six glyphs, and the seventh is
  // cut.
  number.Text(fonts[0], 0, 0, "-2147483648/-2147483648");
  EXPECT_TRUE(SamePicture(view.PageNumberCanvas(), number));
  // A negative count means a directory of no entries: the page is not found.
  EXPECT_TRUE(SamePicture(view.PageCanvas(), RefPicture(640, 320)));
}

TEST_F(PagesTest, PageNotInDirectoryShowsEmptyPage) {
  Start();
  vka::Document doc = OnePage("text");
  doc.pageCount = 2;
  doc.pages[0].links.push_back({1, 2, 3, 4, 1, "doc.vka"});
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", 1, 0);
  // Page 1 must have filled the table first; otherwise the zeros checked after opening page 2
  // would say nothing about clearing.
  ASSERT_EQ(view.Links()[0].page, 1);

  view.Open("doc.vka", 2, 0);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), RefPicture(640, 320)));
  for (int i = 0; i < kLinkCount; ++i) EXPECT_EQ(view.Links()[i].page, 0) << i;
  RefPicture number(50, 14);
  number.Text(fonts[0], 0, 0, "2/2");
  EXPECT_TRUE(SamePicture(view.PageNumberCanvas(), number));
}

TEST_F(PagesTest, DirectoryFindsFirstMatchingEntryInAnyOrder) {
  Start();
  vka::Document doc;
  doc.title = "T";
  // Page 3 comes first and again last. The search goes by the number stored in an entry, not by
  // its position, and stops at the first match, so "again" stays hidden.
  doc.pages = {{3, "three", {}, {}}, {1, "one", {}, {}}, {3, "again", {}, {}}};
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", 3, 0);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), PageOf(fonts[0], {"three"})));
}

TEST_F(PagesTest, LinksShiftedDownAndCappedAt40) {
  Start();
  vka::Document doc = OnePage("x");
  // One link more than the table holds: the forty-first has to be dropped, not written behind the
  // last record.
  for (int i = 0; i < 41; ++i) {
    doc.pages[0].links.push_back(
        {10 + i, 20 + i, 30 + i, 40 + i, i, "d" + std::to_string(i) + ".vka"});
  }
  doc.pages[0].links[1].name = "abcdefghijklm";  // 13 bytes, no terminator
  // The 40-row shift takes this to 2147483687, beyond 32 bits, which wraps to -2147483609.
  doc.pages[0].links[2].top = INT32_MAX;
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", 1, 0);
  const LinkRecord* links = view.Links();
  for (int i = 0; i < kLinkCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(links[i].left, 10 + i);
    if (i != 2) {
      EXPECT_EQ(links[i].top, 20 + i + 40);
    }
    EXPECT_EQ(links[i].right, 30 + i);
    EXPECT_EQ(links[i].bottom, 40 + i + 40);
    EXPECT_EQ(links[i].page, i);
    if (i != 1) {
      EXPECT_EQ(std::string(links[i].name), "d" + std::to_string(i) + ".vka");
    }
  }
  // The view's copy always ends in a zero byte, so a name that fills its 13-byte field loses the
  // last letter.
  EXPECT_STREQ(links[1].name, "abcdefghijkl");
  EXPECT_EQ(links[2].top, INT32_MIN + 39);  // 32-bit wrap, as the reader always computed it
}

TEST_F(PagesTest, PageWithoutLinksClearsTable) {
  Start();
  vka::Document doc = OnePage("x");
  doc.pages[0].links.push_back({1, 2, 3, 4, 5, "a.vka"});
  doc.pages.push_back({2, "y", {}, {}});
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", 1, 0);
  view.Open("doc.vka", 2, 0);
  const LinkRecord zero{};
  // The whole record is compared as bytes: name and coordinates must be zero as well as the page,
  // and the 40-row shift must not be applied to an unused entry.
  EXPECT_EQ(std::memcmp(&view.Links()[0], &zero, sizeof zero), 0);
}

// --- pictures ---------------------------------------------------------------------------

std::vector<uint16_t> Pattern(int w, int h, uint16_t base, bool holes) {
  std::vector<uint16_t> px(static_cast<size_t>(w) * h);
  // With `holes`, every third pixel from the first is 0, the value a keyed picture lets through.
  // The others count up from `base`, so a picture placed one pixel off does not match.
  for (int i = 0; i < w * h; ++i)
    px[i] = (holes && i % 3 == 0) ? 0 : static_cast<uint16_t>(base + i);
  return px;
}

TEST_F(PagesTest, PicturesOverTextKeyedAndOpaque) {
  Start();
  const auto keyedPx = Pattern(30, 20, 0x1000, true);
  const auto opaquePx = Pattern(25, 10, 0x2000, true);
  const auto clippedPx = Pattern(40, 30, 0x3000, false);
  folder.Write("keyed.btm", vka::Btm(30, 20, keyedPx));
  folder.Write("opaque.btm", vka::Btm(25, 10, opaquePx));
  folder.Write("edge.btm", vka::Btm(40, 30, clippedPx));
  vka::Document doc = OnePage("The quick brown fox\x0dover the lazy dog");
  // The last name differs from the file's only in letter case and must still find it.
  doc.pages[0].pictures = {{"keyed.btm", 52, 37, 1},
                           {"opaque.btm", 60, 45, 0},
                           {"edge.btm", 620, 340, 0},
                           {"EDGE.BTM", -30, 10, 7}};
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", 1, 0);

  RefPicture ref = PageOf(fonts[0], {"The quick brown fox", "over the lazy dog"});
  // A placement's row is 35 more than its canvas row: 37 becomes 2, 45 becomes 10 and 10 becomes
  // -25. Drawing order matters, because the opaque picture overlaps the keyed one and its zero
  // pixels overwrite what lies below.
  ref.Picture(52, 2, 30, 20, keyedPx, true);
  ref.Picture(60, 10, 25, 10, opaquePx, false);
  // From column 620 and row 305, 20 by 15 pixels of the 40 by 30 fit. The same picture at (-30,
  // -25) shows only its lower right 10 by 5.
  ref.Picture(620, 305, 40, 30, clippedPx, false);
  ref.Picture(-30, -25, 40, 30, clippedPx, true);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), ref));
  // Pictures are held only while they are placed.
  EXPECT_EQ(References(res, "keyed.btm"), 0);
  EXPECT_EQ(References(res, "edge.btm"), 0);
}

TEST_F(PagesTest, PictureShorterThanItsHeaderIsSkipped) {
  Start();
  std::vector<uint8_t> shortPicture = vka::Btm(20, 20, Pattern(20, 20, 0x4000, false));
  // One missing byte is enough to refuse the picture. The next picture and the link must still be
  // handled, so the fault may not end the reading of the record.
  shortPicture.pop_back();
  folder.Write("short.btm", shortPicture);
  folder.Write("fine.btm", vka::Btm(2, 2, {1, 2, 3, 4}));
  vka::Document doc = OnePage("ab");
  doc.pages[0].pictures = {{"short.btm", 50, 40, 0}, {"fine.btm", 0, 35, 0}};
  doc.pages[0].links.push_back({1, 2, 3, 4, 9, "x.vka"});
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", 1, 0);

  RefPicture ref = PageOf(fonts[0], {"ab"});
  ref.Picture(0, 0, 2, 2, {1, 2, 3, 4}, false);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), ref));
  // The skipping path has to give the entry back too, or it would stay held in the cache.
  EXPECT_EQ(References(res, "short.btm"), 0);
  EXPECT_EQ(view.Links()[0].page, 9);
}

// --- damaged documents ------------------------------------------------------------------

struct Damage {
  const char* name;
  // Changes the finished file in place. The layout gives the positions of the directory entries
  // and records, so a row can aim at one field.
  std::function<void(std::vector<uint8_t>&, const vka::Layout&)> apply;
  bool text, picture, link;  // what of the page must still show
};

class DamagedDocument : public PagesTest, public ::testing::WithParamInterface<Damage> {};

// The undamaged page has a text, one picture and one link, so each row can tell which of the three
// survive. The placement's row 135 becomes canvas row 100, and an unread link leaves page 0 in the
// table.
TEST_P(DamagedDocument, UsesOnlyWhatLiesInsideTheEntry) {
  Start();
  folder.Write("dot.btm", vka::Btm(2, 1, {7, 8}));
  vka::Document doc = OnePage("hi");
  doc.pages[0].pictures.push_back({"dot.btm", 300, 135, 0});
  doc.pages[0].links.push_back({1, 2, 3, 4, 6, "x.vka"});
  vka::Layout layout;
  std::vector<uint8_t> bytes = vka::Build(doc, &layout);
  GetParam().apply(bytes, layout);
  folder.Write("doc.vka", bytes);
  view.Open("doc.vka", 1, 0);

  RefPicture ref(640, 320);
  if (GetParam().text) ref.Text(fonts[0], 50, 5, "hi");
  if (GetParam().picture) ref.Picture(300, 100, 2, 1, {7, 8}, false);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), ref));
  EXPECT_EQ(view.Links()[0].page, GetParam().link ? 6 : 0);
}

// Byte offsets inside the record: text offset 4, placement 25, end 4, link 33, end 4.
constexpr size_t kPlacementAt = 4, kPictureEndAt = 29, kLinkAt = 33, kLinkEndAt = 66;

// A placement takes 25 bytes (a 13-byte name and three numbers) and a link 33 (five numbers and a
// name), which gives the offsets 29, 33 and 66. The text lies behind the record, so each cut
// inside the record loses the text, while items read before the cut stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedDocument,
    ::testing::Values(
        Damage{"Intact", [](auto&, auto&) {}, true, true, true},
        Damage{"RecordOffsetPastEnd",
               [](auto& b, auto& l) {
                 // A directory entry is the page number followed by the record's offset, hence the
                 // + 4.
                 vka::Set32(b, l.directoryEntry[0] + 4, static_cast<uint32_t>(b.size()));
               },
               false, false, false},
        Damage{"NegativeRecordOffset",
               [](auto& b, auto& l) { vka::Set32(b, l.directoryEntry[0] + 4, 0xFFFFFFF0u); }, false,
               false, false},
        Damage{"TextOffsetPastEnd",
               [](auto& b, auto& l) { vka::Set32(b, l.record[0], 0x7FFFFFFF); }, false, true, true},
        Damage{"TextWithoutEndByte", [](auto& b, auto&) { b.pop_back(); }, true, true, true},
        Damage{"CutInsidePlacement",
               [](auto& b, auto& l) { b.resize(l.record[0] + kPlacementAt + 20); }, false, false,
               false},
        Damage{"CutBeforePictureListEnd",
               [](auto& b, auto& l) { b.resize(l.record[0] + kPictureEndAt + 2); }, false, true,
               false},
        Damage{"CutInsideLink", [](auto& b, auto& l) { b.resize(l.record[0] + kLinkAt + 30); },
               false, true, false},
        Damage{"CutBeforeLinkListEnd", [](auto& b, auto& l) { b.resize(l.record[0] + kLinkEndAt); },
               false, true, true},
        Damage{"PageCountBeyondDirectory", [](auto& b, auto&) { vka::Set32(b, 4, 1000); }, true,
               true, true},
        Damage{"DirectoryEntryCut", [](auto& b, auto&) { b.resize(92); }, false, false, false},
        Damage{"DirectoryRunsToEnd",
               [](auto& b, auto&) {
                 // At 8 bytes an entry, this count times the entry size does not fit in 32 bits.
                 // With no match in the first entry, the search has to stop where the file ends,
                 // not where the count says.
                 vka::Set32(b, 4, 0x7FFFFFFF);
                 vka::Set32(b, 88, 0x7FFFFFF0);  // the only entry no longer matches page 1
               },
               false, false, false},
        Damage{"NegativePageCount", [](auto& b, auto&) { vka::Set32(b, 4, 0xFFFFFFFF); }, false,
               false, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PagesTest, EntryShorterThanItsHeader) {
  Start();
  // Ten bytes: the count 5 at offset 4, then a title of two letters cut off by the end of the
  // entry. The title must stop there without a zero byte, and no directory is left to search.
  folder.Write("tiny.vka", {1, 2, 3, 4, 5, 0, 0, 0, 'H', 'i'});
  view.Open("tiny.vka", 1, 0);
  EXPECT_EQ(view.PageCount(), 5);
  EXPECT_STREQ(view.Title(), "Hi");
  EXPECT_TRUE(SamePicture(view.PageCanvas(), RefPicture(640, 320)));
  RefPicture number(50, 14);
  number.Text(fonts[0], 0, 0, "1/5");
  EXPECT_TRUE(SamePicture(view.PageNumberCanvas(), number));
}

// --- loading ----------------------------------------------------------------------------

TEST_F(PagesTest, AnotherPageOfSameDocumentLoadsNothing) {
  Start();
  vka::Document doc = OnePage("one");
  doc.pages.push_back({2, "two", {}, {}});
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", 1, 0);
  EXPECT_EQ(References(res, "doc.vka"), 1);

  // Changed on disk: only a fresh Load would see it.
  doc.pages[1].text = "new";
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", 2, 0);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), PageOf(fonts[0], {"two"})));
  EXPECT_EQ(References(res, "doc.vka"), 1);

  // The same name in other letters is another name here: released and loaded again.
  view.Open("DOC.VKA", 2, 0);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), PageOf(fonts[0], {"new"})));
  // Opened as DOC.VKA but counted as doc.vka: the cache's name match ignores letter case, while
  // the view's own check for the same document does not.
  EXPECT_EQ(References(res, "doc.vka"), 1);
  EXPECT_STREQ(view.DocumentName(), "DOC.VKA");
}

TEST_F(PagesTest, OpeningAnotherDocumentReleasesTheFirst) {
  Start();
  WriteDoc("a.vka", OnePage("a"));
  WriteDoc("b.vka", OnePage("b"));
  view.Open("a.vka", 1, 0);
  view.Open("b.vka", 1, 0);
  EXPECT_EQ(References(res, "a.vka"), 0);
  EXPECT_EQ(References(res, "b.vka"), 1);
  EXPECT_EQ(References(res, "font1.vkf"), 1);
  // Fonts stay held while documents come and go. TearDown calls ReleaseFonts again after this, so
  // a second call must be harmless.
  view.ReleaseFonts();
  EXPECT_EQ(References(res, "font1.vkf"), 0);
  EXPECT_EQ(References(res, "font3.vks"), 0);
}

TEST_F(PagesTest, DocumentAndPictureFromPackedArchive) {
  const auto px = Pattern(8, 8, 0x5000, true);
  vka::Document doc = OnePage(std::string(200, 'e') +
                                  "\x0d"
                                  "end",
                              "Packed");
  doc.pages[0].pictures.push_back({"pic.btm", 100, 60, 1});
  // Only the document and the picture go into the archive; Start still writes the fonts as loose
  // files, so both sources are used in one run. At 10 pixels each, the 200 letters pass the right
  // edge, and "end" must return to column 50.
  Start({{"doc.vka", vka::Build(doc), 1}, {"pic.btm", vka::Btm(8, 8, px), 0}});
  view.Open("doc.vka", 1, 0);
  RefPicture ref = PageOf(fonts[0], {std::string(200, 'e'), "end"});
  ref.Picture(100, 25, 8, 8, px, true);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), ref));
  EXPECT_STREQ(view.Title(), "Packed");
}

TEST(DocViewAlone, NothingLoadedYet) {
  CDocView view;
  EXPECT_EQ(view.CurrentPage(), 0);
  EXPECT_EQ(view.PageCount(), 0);
  // A null title means no document is held; the fixture's TearDown relies on this before it
  // releases anything.
  EXPECT_EQ(view.Title(), nullptr);
  EXPECT_EQ(BtmWidth(view.PageCanvas()), 640);
  EXPECT_EQ(BtmHeight(view.PageCanvas()), 320);
  EXPECT_TRUE(SamePicture(view.TitleCanvas(), RefPicture(400, 14)));
  EXPECT_TRUE(SamePicture(view.PageNumberCanvas(), RefPicture(50, 14)));
  // With neither a document nor a history, the three moves must do nothing, not reach for a cache
  // that was never given.
  view.NextPage();
  view.PreviousPage();
  view.Back();
  EXPECT_EQ(view.CurrentPage(), 0);
}

}  // namespace
}  // namespace pagestest

namespace pagestest {
// The preview's reload: the document read again from its file, on the page shown (its last
// should it have fewer now), the history as it was and the entry held once.
TEST_F(PagesTest, ReloadReadsTheDocumentAgainOnItsPage) {
  Start();
  vka::Document doc;
  doc.title = "Before";
  doc.pageCount = 3;
  for (int p = 1; p <= 3; ++p) doc.pages.push_back({p, "x", {}, {}});
  WriteDoc("doc.vka", doc);
  vka::Document other = doc;
  other.title = "Other";
  WriteDoc("other.vka", other);
  view.Open("other.vka", 1, 0);
  // Opening with 1 as the last argument leaves one entry in the history, which both reloads must
  // neither add to nor drop.
  view.Open("doc.vka", 3, 1);
  doc.title = "After";
  WriteDoc("doc.vka", doc);
  view.Reload();
  EXPECT_STREQ(view.Title(), "After");
  EXPECT_EQ(view.CurrentPage(), 3);
  EXPECT_EQ(view.HistoryCount(), 1);
  EXPECT_EQ(References(res, "doc.vka"), 1);
  // The count and the directory shrink together. Page 3 is still the current one when Reload runs,
  // so it has to fall back to the new last page, 2.
  doc.pageCount = 2;
  doc.pages.pop_back();
  WriteDoc("doc.vka", doc);
  view.Reload();
  EXPECT_EQ(view.CurrentPage(), 2);
  EXPECT_EQ(view.PageCount(), 2);
}
}  // namespace pagestest
