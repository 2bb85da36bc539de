// Glyph cells and strings drawn into pictures, against the plain reference drawing.
#include "pages/font.h"

#include <gtest/gtest.h>

#include "pages_fixture.h"

namespace pagestest {
namespace {

// Draws glyphs through DrawGlyph and DrawString and compares the pixels with RefPicture or a
// direct formula. A TestFont describes the font, and FontData turns it into a glyph sheet and a
// width table and points a Font at them. That Font refers to the vectors' storage, so a FontData
// must outlive the drawing, and a copy would still point into the original. Font pixels are never
// 0, so a pixel left untouched cannot pass for a drawn one.
struct FontData {
  TestFont source;
  std::vector<uint8_t> sheet, widths;
  Font font;
  explicit FontData(TestFont s) : source(std::move(s)) {
    sheet = vka::GlyphSheet(source.glyphs,
                            [&](int g, int r, int c) { return FontPixel(source.number, g, r, c); });
    widths = source.widths;
    font = {sheet.data(), static_cast<uint32_t>(sheet.size()), widths.data(),
            static_cast<uint32_t>(widths.size())};
  }
};

TestFont WithWidths(std::vector<uint8_t> w, int glyphs = 256) {
  return {1, glyphs, std::move(w)};
}

// The table is indexed by glyph, not by character: the code minus 32, wrapped to a byte, so 'A'
// (65) sets entry 33.
std::vector<uint8_t> Advances(std::initializer_list<std::pair<char, int>> set, int fill = 8) {
  std::vector<uint8_t> w(256, static_cast<uint8_t>(fill));
  for (auto [c, v] : set) w[static_cast<uint8_t>(c - 32)] = static_cast<uint8_t>(v);
  return w;
}

struct StringCase {
  const char* name;
  TestFont font;
  int width, height;
  std::string text;
};

class DrawStringCases : public ::testing::TestWithParam<StringCase> {};

TEST_P(DrawStringCases, MatchesCellByCellReference) {
  const StringCase& tc = GetParam();
  FontData data(tc.font);
  BtmPicture picture(static_cast<uint16_t>(tc.width), static_cast<uint16_t>(tc.height));
  DrawString(picture.data(), tc.width, data.font, tc.text.c_str());

  RefPicture ref(tc.width, tc.height);
  ref.Text(tc.font, 0, 0, tc.text);
  EXPECT_TRUE(SamePicture(picture.data(), ref));
}

// With an advance of 9, ClippedAtRightEdge starts its sixth cell at 45, where five of ten columns
// fit in 50; the last two cells, at 54 and 63, lie outside. In the cases with 40 glyphs or 40
// widths, 0x7e is glyph 94: it either draws nothing and advances 8, or is drawn and then covered
// by B because it advances 0.
INSTANTIATE_TEST_SUITE_P(
    Text, DrawStringCases,
    ::testing::Values(
        StringCase{"Empty", WithWidths(Advances({})), 50, 14, ""},
        StringCase{"NarrowAdvanceCoveredByNextCell", WithWidths(Advances({{'A', 4}})), 50, 14,
                   "AB"},
        StringCase{"ZeroAdvanceCoveredEntirely", WithWidths(Advances({{'A', 0}})), 50, 14, "AB"},
        StringCase{"WideAdvanceLeavesGap", WithWidths(Advances({{'A', 14}})), 50, 14, "AB"},
        StringCase{"ControlBytesAreGlyphs", WithWidths(Advances({})), 60, 14,
                   std::string("\x02\x05\x0d\xff\x0a", 5)},
        StringCase{"CodesBelow32UseTopGlyphs", WithWidths(Advances({})), 60, 14, "\x01\x1f"},
        StringCase{"ClippedAtRightEdge", WithWidths(Advances({}, 9)), 50, 14, "10/12345"},
        StringCase{"GlyphPastSheetDrawsNothingButAdvances", WithWidths(Advances({}), 40), 60, 14,
                   "A\x7e"
                   "B"},
        StringCase{"GlyphPastWidthTableAdvancesZero", WithWidths(std::vector<uint8_t>(40, 7)), 60,
                   14,
                   "A\x7e"
                   "B"},
        StringCase{"PictureLowerThanCell", WithWidths(Advances({})), 30, 5, "AB"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DrawGlyph, ClipsCellsPartlyOutsideOnEverySide) {
  FontData data(WithWidths(Advances({}, 7)));
  // The first three cells are cut by the picture's edges, the last three lie wholly outside. The
  // low 32 bits of 1 << 40 are zero, so a column narrowed to 32 bits would show up at column 0.
  struct At {
    int64_t x, row;
  } places[] = {{-4, 2}, {16, -6}, {25, 8}, {-20, 0}, {5, 30}, {1LL << 40, 0}};
  BtmPicture picture(30, 14);
  RefPicture ref(30, 14);
  uint8_t glyph = 33;
  for (const At& at : places) {
    // The advance is returned even when no pixel of the cell is visible.
    EXPECT_EQ(DrawGlyph(picture.data(), 30, data.font, at.x, at.row, glyph), 7);
    ref.Glyph(data.source, at.x, at.row, glyph);
    ++glyph;
  }
  EXPECT_TRUE(SamePicture(picture.data(), ref));
}

TEST(DrawGlyph, EmptyFontDrawsNothing) {
  BtmPicture picture(30, 14);
  EXPECT_EQ(DrawGlyph(picture.data(), 30, Font{}, 0, 0, 1), 0);
  EXPECT_TRUE(SamePicture(picture.data(), RefPicture(30, 14)));
}

TEST(DrawGlyph, StrideWiderThanPictureStaysInsideItsBlock) {
  FontData data(WithWidths(Advances({})));
  BtmPicture picture(10, 13);  // 130 pixels; a stride of 40 leaves room for 3 rows
  DrawGlyph(picture.data(), 40, data.font, 0, 0, 5);
  const uint16_t* px = picture.pixels();
  for (int i = 0; i < 130; ++i) {
    const int row = i / 40, column = i % 40;
    // Row 3 of the stride would start at pixel 120 and its ten columns would just fit, yet only
    // whole rows count, so they must stay 0.
    const uint16_t want = (row < 3 && column < 10) ? FontPixel(1, 5, row, column) : 0;
    ASSERT_EQ(px[i], want) << i;
  }
}

}  // namespace
}  // namespace pagestest
