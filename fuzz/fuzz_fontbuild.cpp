// The font builder on random font files: FreeType opens whatever the bytes are, and a font
// that opens is rendered into a glyph sheet and a width table of the reader's sizes.
#include <fstream>
#include <string>

#include "assets/font_builder.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder() + "/font.ttf";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  FontLook look;
  // The last byte chooses the size and a shadow, so one file is tried in several looks.
  if (size > 0) {
    look.sizePx = 4 + data[size - 1] % 37;
    look.shadow = (data[size - 1] & 0x80) != 0;
  }
  BuiltFont font;
  std::string error;
  if (!BuildFont(path, look, &font, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (font.sheet.size() != kGlyphSheetBytes || font.widths.size() != kCellCount) __builtin_trap();
  return 0;
}
