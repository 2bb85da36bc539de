/*
 * Clips each glyph cell once as a rectangle, then copies it row by row with no bounds tests in the
 * loop; a string is drawn by adding each returned advance to the pen.
 */
#include "pages/font.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "video/btm.h"

// Cells are copied row by row straight from the sheet's little-endian bytes.
static_assert(std::endian::native == std::endian::little);

int GlyphAdvance(const Font& font, uint8_t glyph) {
  if (!font.widths || glyph >= font.widthBytes) return 0;
  return font.widths[glyph];
}

int DrawGlyph(uint8_t* picture, int width, const Font& font, int64_t x, int64_t row,
              uint8_t glyph) {
  const int advance = GlyphAdvance(font, glyph);
  const uint64_t cellStart = static_cast<uint64_t>(glyph) * kGlyphBytes;
  // The whole cell must lie in the sheet: glyph 223 needs 58,240 bytes. A glyph that cannot be
  // drawn still returns its advance, so those after it keep their places.
  if (!picture || width <= 0 || !font.glyphs || cellStart + kGlyphBytes > font.glyphBytes) {
    return advance;
  }
  // The header bounds the block; a stride wider than the picture's own width gets fewer rows.
  const int64_t pixelCount = static_cast<int64_t>(BtmWidth(picture)) * BtmHeight(picture);
  const int64_t rows = std::min<int64_t>(BtmHeight(picture), pixelCount / width);

  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t right = std::min<int64_t>(x + kGlyphWidth, width);
  const int64_t top = std::max<int64_t>(row, 0);
  const int64_t bottom = std::min<int64_t>(row + kGlyphHeight, rows);
  // Must precede the byte count: at x = 700 in a 640-pixel row, right - left is -60, which size_t
  // would turn into a huge length.
  if (left >= right || top >= bottom) return advance;

  const uint8_t* cell = font.glyphs + cellStart;
  uint16_t* pixels = BtmPixels(picture);
  const size_t bytes = static_cast<size_t>(right - left) * 2;
  for (int64_t py = top; py < bottom; ++py) {
    // With x = -3, left is 0, so each row starts at cell column 3 and copies 7 pixels.
    const uint8_t* from = cell + ((py - row) * kGlyphWidth + (left - x)) * 2;
    std::memcpy(pixels + py * width + left, from, bytes);
  }
  return advance;
}

void DrawString(uint8_t* picture, int width, const Font& font, const char* text) {
  if (!text) return;
  int64_t x = 0;
  for (const char* p = text; *p; ++p) {
    x += DrawGlyph(picture, width, font, x, 0, GlyphIndex(static_cast<uint8_t>(*p)));
  }
}
