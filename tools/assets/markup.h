// The toolkit's document markup (docs/markup.md) to .vka bytes and back.
//
// Failure modes: CompileMarkup returns false with one message per fault ("LINE: what"),
// and leaves `out` empty. DumpMarkup always succeeds: a document the structured form cannot
// reproduce byte for byte is dumped in the raw form, with the structured view as comments.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/vka_document.h"

// The width tables of font1..font3 (256 bytes each when known, empty when not). Needed
// only for links written around text, whose rectangles come from the advances.
struct FontWidths {
  std::array<std::vector<uint8_t>, 3> table;
  // When known (in `vkmag-tool build`): the codes each font's outline font lacks, which a
  // page must not draw with it.
  std::array<std::vector<uint8_t>, 3> lacking;
};

// What the rest of the magazine holds, when the compiler is told: then a picture, document
// or song a page names must be in it, and a picture must lie inside the page. Names are
// matched as the reader matches them (A-Z equal to a-z).
struct MarkupMagazine {
  struct Size {
    int width, height;
  };
  std::map<std::string, Size> pictures;  // keys in lower case
  std::set<std::string> documents;       // lower case
  std::set<std::string> songs;           // lower case
  // The pages of each document, when known: then a link to a page a document lacks is an
  // error too.
  std::map<std::string, std::set<int>> pages;  // lower-case name -> its page numbers
};

// With the width table of a font known, a glyph cell that would fall outside the page is
// an error on the source line that draws it.
bool CompileMarkup(const std::string& source, const FontWidths& fonts, std::vector<uint8_t>* out,
                   std::vector<std::string>* errors, const MarkupMagazine* magazine = nullptr);
std::string DumpMarkup(const uint8_t* data, size_t size);

// The stored LinkEntry for text whose glyph cells start at PageCanvas column x0, end before
// column x1 (the pen after the last glyph) and start at PageCanvas row `row`. Hit tests are
// strict, so the rectangle lies one pixel outside the text on every side.
inline VkaLink TextLinkRect(int x0, int x1, int row) {
  VkaLink l;
  l.left = x0 - 1;
  l.right = x1;
  l.top = row + kPageTop - 1 - kLinkRowOffset;
  l.bottom = row + kPageTop + kLineHeight - kLinkRowOffset;
  return l;
}
