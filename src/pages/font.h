// Bitmap fonts: a glyph sheet (.vkf, 10 x 13 cells of RGB565 pixels, 260 bytes a glyph, no
// header) and a width table (.vks, one advance byte a glyph). The data belongs to the
// resource cache; a Font only points at it and keeps the true sizes, so drawing never reads
// outside what was loaded.
//
// Failure modes: none reported. A glyph the sheet does not hold draws nothing; its advance is
// the table's byte when the table holds it, else 0. Cells are clipped to the picture.
#pragma once

#include <cstdint>

struct Font {
  const uint8_t* glyphs = nullptr;
  uint32_t glyphBytes = 0;
  const uint8_t* widths = nullptr;
  uint32_t widthBytes = 0;
};

constexpr int kGlyphWidth = 10;
constexpr int kGlyphHeight = 13;
constexpr uint32_t kGlyphBytes = 2 * kGlyphWidth * kGlyphHeight;

// Character codes 32..255 use glyphs 0..223.
// DOS: the subtraction wraps, so codes 0..31 draw glyphs 224..255 (a line feed is glyph 234).
inline uint8_t GlyphIndex(uint8_t code) {
  return static_cast<uint8_t>(code - 32);
}

// Pixels the pen moves right after `glyph`.
int GlyphAdvance(const Font& font, uint8_t glyph);

// Copies the cell of `glyph` with its top-left corner at (x, row) into `picture` (a BTM block;
// pixels 4 bytes in, `width` pixels a row, the header's height bounds the rows), every cell
// pixel opaque. Returns the glyph's advance.
int DrawGlyph(uint8_t* picture, int width, const Font& font, int64_t x, int64_t row, uint8_t glyph);

// Draws a NUL-terminated byte string from column 0 of row 0; no byte has a control meaning.
void DrawString(uint8_t* picture, int width, const Font& font, const char* text);
