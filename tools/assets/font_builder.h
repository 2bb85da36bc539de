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
#include <string>
#include <vector>

#include "assets/png_io.h"

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 13;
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

struct BuiltFont {
  std::vector<uint8_t> sheet;   // kGlyphSheetBytes
  std::vector<uint8_t> widths;  // kCellCount
};

bool BuildFont(const std::string& ttfPath, const FontLook& look, BuiltFont* font,
               std::string* error);

// The glyph index of a character code, as the reader computes it.
inline int CellIndex(uint8_t code) {
  return (code - 32) & 255;
}

// All 256 cells in a 16 x 16 grid over a dark grey ground, then `sample` (code page 437)
// drawn as the reader draws a string, enlarged `scale` times.
RgbaImage FontPreview(const std::vector<uint8_t>& sheet, const std::vector<uint8_t>& widths,
                      const std::string& sample, int scale);
