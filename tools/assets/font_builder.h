// Glyph sheets (.vkf) and width tables (.vks) rendered from an outline font.
//
// A cell is 10 x 13 pixels and is copied whole by the reader, so its background must be
// 0x0000 (see-through once the page is shown keyed) and no text pixel may be 0x0000. The
// reader's next glyph overwrites every column past the current glyph's advance, so ink is
// kept inside the advance: what the author sees at the end of a word is what they see in
// its middle.
//
// Failure modes: BuildFont returns false with `error` set (font unreadable, size refused).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/png_io.h"
#include "pages/font.h"

// The reader's glyph cell (pages/font.h).
constexpr int kCellWidth = kGlyphWidth;
constexpr int kCellHeight = kGlyphHeight;
constexpr int kCellCount = 256;
constexpr size_t kGlyphSheetBytes = kCellCount * kCellWidth * kCellHeight * 2;  // 66,560

struct FontLook {
  int sizePx = 11;           // em size in pixels
  uint16_t colour = 0xFFFF;  // text colour
  bool shadow = false;       // a copy one pixel right and down, behind the text
  uint16_t shadowColour = 0x0841;
  uint16_t matte = 0x0841;  // what antialiased edges are blended against
  int baseline = -1;        // baseline row in the cell; -1 = from the font's ascender
  int threshold = 72;       // coverage (0-255) below which a pixel stays see-through
  int letterSpacing = 0;    // added to every advance
};

// A glyph whose ink the 10 x 13 cell could not hold: the reader copies no more, so that
// ink is lost. (Ink past the advance but inside the cell is left out on purpose, above.)
struct CutGlyph {
  uint8_t code;             // the character code (code page 437)
  bool top, bottom, right;  // which edges cut it
  int pixels;               // ink pixels lost
};

struct BuiltFont {
  std::vector<uint8_t> sheet;    // kGlyphSheetBytes
  std::vector<uint8_t> widths;   // kCellCount
  std::vector<CutGlyph> cut;     // every drawn glyph that lost ink, by code
  std::vector<uint8_t> lacking;  // codes whose character the outline font does not have:
                                 // their cells are blank
};

// The largest font file read: outline fonts with every script in them stay well below.
inline constexpr uint64_t kFontFileLimitBytes = 64u << 20;

bool BuildFont(const std::string& ttfPath, const FontLook& look, BuiltFont* font,
               std::string* error);

// The largest size from look.sizePx down to 4 px at which no glyph is cut (with
// `asciiOnly`, no printable ASCII glyph: what most text is written in); 0 when even 4 px
// cuts one, or the font cannot be read.
int LargestFittingSize(const std::string& ttfPath, const FontLook& look, bool asciiOnly);
// The same for the glyphs `matters` picks.
int LargestFittingSize(const std::string& ttfPath, const FontLook& look,
                       const std::function<bool(uint8_t code)>& matters);
inline bool IsAsciiCut(const CutGlyph& c) {
  return c.code > 32 && c.code < 127;
}

// "at 11 px the 10x13 cell cuts 3 glyphs: ...; 10 px fits every ASCII character, 7 px every
// glyph": what an author needs to choose a size. Empty when nothing is cut.
std::string DescribeCutFont(const std::string& ttfPath, const FontLook& look,
                            const BuiltFont& font);
// "'W' (right), 'g' (bottom)" for the first `most` cut glyphs, "and N more" after them.
std::string DescribeCutGlyphs(const std::vector<CutGlyph>& cut, size_t most = 16);

// The glyph index of a character code, as the reader computes it.
inline int CellIndex(uint8_t code) {
  return (code - 32) & 255;
}

// All 256 cells in a 16 x 16 grid over a dark grey ground, then `sample` (code page 437)
// drawn as the reader draws a string, enlarged `scale` times. Each cell's 10 x 13 bounds
// are drawn around it, with the advance marked, so what the reader copies is visible.
RgbaImage FontPreview(const std::vector<uint8_t>& sheet, const std::vector<uint8_t>& widths,
                      const std::string& sample, int scale);
