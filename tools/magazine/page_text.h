// A page's text stream walked the way the page layout walks it: where each glyph cell
// lands, and the plain text of each line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/markup.h"

struct GlyphPlacement {
  int x;
  int row;
  int font;  // 0..2
  uint8_t code;
};

struct WalkedPage {
  std::vector<GlyphPlacement> glyphs;
  std::vector<std::string> lines;  // code page 437 text of each line (font codes left out)
  int finalFont = 0;
  bool widthsMissing = false;  // a glyph's advance was not in its width table
};

// `startFont` is the font the layout begins with (the reader carries it over from the
// previous page; the toolkit assumes font 1 unless told otherwise).
WalkedPage WalkText(const std::vector<uint8_t>& text, const FontWidths& fonts, int startFont = 0);
