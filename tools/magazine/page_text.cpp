/*
 * Runs a pen over a page's bytes: glyph codes record a placement and extend the current line's
 * text, while font codes and breaks only change the pen's state.
 */
#include "magazine/page_text.h"

#include "assets/vka_document.h"

WalkedPage WalkText(const std::vector<uint8_t>& text, const FontWidths& fonts, int startFont) {
  WalkedPage out;
  int x = kPenStartX, row = kPenStartRow, font = startFont;
  out.lines.emplace_back();
  for (uint8_t b : text) {
    switch (b) {
      case kTextFont1:
        font = 0;
        continue;
      case kTextFont2:
        font = 1;
        continue;
      case kTextFont3:
        font = 2;
        continue;
      case kTextNothing:
        continue;
      case kTextBreak:
        x = kPenStartX;
        row += kLineHeight;
        out.lines.emplace_back();
        continue;
      default:
        break;
    }
    out.glyphs.push_back({x, row, font, b});
    out.lines.back() += static_cast<char>(b);
    const std::vector<uint8_t>& w = fonts.table[static_cast<size_t>(font)];
    // Width tables start at code 32, so 'A' (65) reads entry 33; code 31 wraps to 255 instead of
    // going negative.
    size_t g = static_cast<size_t>((b - 32) & 255);
    if (g < w.size())
      x += w[g];
    else
      out.widthsMissing = true;
  }
  out.finalFont = font;
  return out;
}
