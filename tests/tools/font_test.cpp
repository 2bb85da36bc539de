/*
 * Builds bitmap fonts from TrueType faces and checks the cell sheet and the width table against
 * FreeType itself and against a small drawing loop written here. CellPixel is the shared way into
 * the sheet, and CellIndex turns a character code into a cell number first. The later tests cover
 * glyphs that do not fit the cell, the report about them and the largest size that does fit. The
 * tests need the DejaVu fonts installed under the paths given here.
 */
#include <ft2build.h>
#include <gtest/gtest.h>

#include <algorithm>
#include FT_FREETYPE_H

#include "assets/font_builder.h"
#include "base/byte_reader.h"

namespace {
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The advance FreeType gives for a character at that size, with the builder's hinting.
int FreeTypeAdvance(char32_t c, int size) {
  FT_Library lib;
  FT_Face face;
  EXPECT_EQ(FT_Init_FreeType(&lib), 0);
  EXPECT_EQ(FT_New_Face(lib, kDejaVu, 0, &face), 0);
  // A width of 0 tells FreeType to use the height for both.
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
  // The load flags must match the builder's. Other hinting can give other advances, and the
  // comparison would fail for no real reason.
  FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT);
  // FreeType gives advances in 64ths of a pixel. Adding 32 before the shift rounds to the nearest
  // pixel: 424 is 6.625 pixels, and (424 + 32) >> 6 is 7.
  int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return advance;
}

// Cells lie one after another, each 13 rows of 10 pixels with two bytes per pixel. Glyph 1 at x 2,
// y 3 is pixel 130 + 30 + 2 = 162, so its value starts at byte 324.
uint16_t CellPixel(const BuiltFont& f, int glyph, int x, int y) {
  return GetU16(&f.sheet[(static_cast<size_t>(glyph) * 130 + static_cast<size_t>(y) * 10 + x) * 2]);
}

class DejaVuFont : public ::testing::Test {
 protected:
  void SetUp() override {
    look.sizePx = 11;
    look.colour = 0xFFFF;
    std::string error;
    // A fatal failure in SetUp keeps the test body from running on an unbuilt font.
    ASSERT_TRUE(BuildFont(kDejaVu, look, &font, &error)) << error;
  }
  FontLook look;
  BuiltFont font;
};

TEST_F(DejaVuFont, FilesHaveTheReaderSizes) {
  // 256 cells of 130 pixels at two bytes each.
  EXPECT_EQ(font.sheet.size(), 66560u);
  EXPECT_EQ(font.widths.size(), 256u);
}

TEST_F(DejaVuFont, HelloDrawsWithTheFontsAdvances) {
  const std::string text = "Hello";
  // A plain reference of the reader's string drawing: whole cells, pen moved by the table.
  std::vector<uint16_t> canvas(200 * 13, 0);
  int pen = 0;
  std::vector<int> starts;
  for (unsigned char c : text) {
    int g = CellIndex(c);
    // The widths are indexed by cell like the sheet, not by character code.
    EXPECT_EQ(font.widths[static_cast<size_t>(g)], FreeTypeAdvance(c, 11)) << c;
    starts.push_back(pen);
    // The whole cell is copied, blanks included, so a letter wipes whatever its predecessor drew
    // to the right of the new pen position. Ink beyond the advance would be lost here.
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 10; ++x)
        canvas[static_cast<size_t>(y) * 200 + pen + x] = CellPixel(font, g, x, y);
    pen += font.widths[static_cast<size_t>(g)];
  }
  // Every letter leaves ink between its own pen position and the next one.
  for (size_t i = 0; i < text.size(); ++i) {
    // The last letter has no successor, so its span ends at the final pen position.
    int end = i + 1 < text.size() ? starts[i + 1] : pen;
    int ink = 0;
    for (int y = 0; y < 13; ++y)
      for (int x = starts[i]; x < end; ++x) ink += canvas[static_cast<size_t>(y) * 200 + x] != 0;
    EXPECT_GT(ink, 4) << "letter " << i;
  }
  // Nothing follows the last letter to wipe its overhang, so any stray ink would show up here.
  for (int y = 0; y < 13; ++y)
    for (int x = pen; x < 200; ++x)
      EXPECT_EQ(canvas[static_cast<size_t>(y) * 200 + x], 0) << x << "," << y;
}

TEST_F(DejaVuFont, InkStaysInsideTheAdvanceAndIsNeverTheKey) {
  for (int g = 0; g < 256; ++g) {
    int advance = font.widths[static_cast<size_t>(g)];
    // An advance of 10 or more covers the whole cell. The min then leaves no columns to test and
    // keeps x inside the cell.
    for (int y = 0; y < 13; ++y)
      for (int x = std::min(advance, 10); x < 10; ++x) EXPECT_EQ(CellPixel(font, g, x, y), 0) << g;
  }
  // 'H' at full coverage is the text colour itself, not a blend.
  bool white = false;
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 10; ++x) white = white || CellPixel(font, CellIndex('H'), x, y) == 0xFFFF;
  EXPECT_TRUE(white);
}

TEST_F(DejaVuFont, CodePage437AndControlCells) {
  // Counts the non-zero pixels in a character's cell. Zero means the character draws nothing.
  auto ink = [&](uint8_t code) {
    int n = 0;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 10; ++x) n += CellPixel(font, CellIndex(code), x, y) != 0;
    return n;
  };
  EXPECT_GT(ink(0x80), 0) << "C cedilla";
  EXPECT_GT(ink(0x9B), 0) << "cent sign";
  EXPECT_EQ(ink(' '), 0);
  EXPECT_EQ(ink(0x0D), 0) << "the line break never shows";
  EXPECT_EQ(ink(0xFF), 0) << "the end byte never shows";
  // Character codes are not cell numbers: 0x0A lives in cell 234. Indexing the sheet with the raw
  // code would read another character's cell.
  EXPECT_EQ(CellIndex(0x0A), 234);
}

TEST(FontBuilder, ShadowSitsBehindTheText) {
  FontLook look;
  look.shadow = true;
  look.shadowColour = 0x0841;
  look.matte = 0x0841;
  BuiltFont font;
  std::string error;
  ASSERT_TRUE(BuildFont(kDejaVu, look, &font, &error)) << error;
  int shadow = 0;
  // Only pixels with exactly the shadow colour count. Those blended with the text colour do not.
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 10; ++x) shadow += CellPixel(font, CellIndex('l'), x, y) == 0x0841;
  EXPECT_GT(shadow, 3);
}

TEST(FontBuilder, RefusesWhatIsNotAFont) {
  BuiltFont font;
  std::string error;
  // A path that cannot be opened must give false and a message, not an empty font.
  EXPECT_FALSE(BuildFont("/nonexistent.ttf", FontLook(), &font, &error));
  EXPECT_FALSE(error.empty());
}
}  // namespace

namespace {
// A bold face at 15 and 40 px cannot fit the 10 x 13 cell: the builder names what it cuts
// and a size that fits, and that size builds with every ASCII glyph whole.
TEST(FontFit, ABoldFaceTooLargeNamesTheCutGlyphsAndASizeThatFits) {
  const char bold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  for (int size : {15, 40}) {
    FontLook look;
    look.sizePx = size;
    BuiltFont font;
    std::string error;
    // Cut glyphs do not make the build fail. It returns true and lists them in font.cut, so a
    // caller has to look there.
    ASSERT_TRUE(BuildFont(bold, look, &font, &error)) << error;
    ASSERT_FALSE(font.cut.empty()) << size;
    bool wCut = false;
    // W is the witness because it is among the widest letters, and the cut must be marked on its
    // right side.
    for (const CutGlyph& c : font.cut) wCut = wCut || (c.code == 'W' && c.right);
    EXPECT_TRUE(wCut) << size;
    std::string report = DescribeCutFont(bold, look, font);
    EXPECT_NE(report.find("at " + std::to_string(size) + " px the 10x13 cell cuts"),
              std::string::npos);
    EXPECT_NE(report.find(DescribeCutGlyphs(font.cut) + ";"), std::string::npos) << report;
    EXPECT_NE(report.find(" more;"), std::string::npos) << report;
    // The size is found by its own call and then looked for in the report, so the two have to
    // agree.
    int fits = LargestFittingSize(bold, look, true);
    ASSERT_GT(fits, 3) << size;
    EXPECT_NE(report.find(std::to_string(fits) + " px fits every ASCII character"),
              std::string::npos)
        << report;
    // Tests both sides of the limit: at `fits` no ASCII glyph is cut, and one pixel larger at
    // least one is. Characters outside ASCII may still be cut at the first size. The same
    // BuiltFont is reused, so each build must replace the old cut list.
    look.sizePx = fits;
    ASSERT_TRUE(BuildFont(bold, look, &font, &error));
    for (const CutGlyph& c : font.cut) EXPECT_FALSE(IsAsciiCut(c)) << c.code;
    look.sizePx = fits + 1;
    ASSERT_TRUE(BuildFont(bold, look, &font, &error));
    EXPECT_TRUE(std::any_of(font.cut.begin(), font.cut.end(), IsAsciiCut)) << fits + 1;
  }
}

TEST(FontFit, ASizeThatFitsCutsNothing) {
  FontLook look;
  // At 7 px even the characters outside ASCII fit, so the list is empty and the report is an empty
  // string.
  look.sizePx = 7;
  BuiltFont font;
  std::string error;
  ASSERT_TRUE(BuildFont(kDejaVu, look, &font, &error));
  EXPECT_TRUE(font.cut.empty()) << DescribeCutGlyphs(font.cut);
  EXPECT_EQ(DescribeCutFont(kDejaVu, look, font), "");
}
}  // namespace
