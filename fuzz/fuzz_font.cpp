// Fonts of any length: the input is split into a width table (.vks) and a glyph sheet
// (.vkf); every character code is drawn into pictures of the reader's sizes and odd ones,
// then the same font is loaded as the reader's three fonts and a page is laid out with it.
#include <cstring>

#include "fuzz_support.h"
#include "pages/docview.h"
#include "pages/font.h"
#include "robustness/simple_vka.h"
#include "test_magazine.h"
#include "video/btm.h"

namespace {

const char kDocument[] = "fonts.vka";

CResource& Resources() {
  static CResource* res = [] {
    WriteStandardEntries();
    std::string every;
    for (int c = 1; c < 255; ++c) every += static_cast<char>(c);
    WriteEntry(kDocument,
               SimpleVka(std::string("\x01\x7F\x80\xFE", 4) + "Title",
                         {{1, "\x02" + every + "\x03" + every + "\x04" + every, {}, {}}}));
    auto* r = new CResource;
    OpenFuzzResources(*r);
    return r;
  }();
  return *res;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CResource& res = Resources();
  if (size < 2) return 0;
  size_t widthBytes = static_cast<size_t>(data[0] | (data[1] << 8));
  data += 2;
  size -= 2;
  if (widthBytes > size) widthBytes = size;
  ExactBlock widths(data, widthBytes);
  ExactBlock glyphs(data + widthBytes, size - widthBytes);

  Font font{glyphs.data(), static_cast<uint32_t>(glyphs.size()), widths.data(),
            static_cast<uint32_t>(widths.size())};
  char text[256];
  for (int i = 0; i < 255; ++i) text[i] = static_cast<char>(i + 1);
  text[255] = 0;
  const uint16_t sizes[][2] = {{400, 14}, {50, 14}, {640, 320}, {1, 1}, {9, 12}, {3, 40}, {0, 0}};
  for (const auto& s : sizes) {
    BtmPicture picture(s[0], s[1]);
    DrawString(picture.data(), picture.width(), font, text);
    // A stride wider or narrower than the picture's own width must stay inside it too.
    DrawString(picture.data(), picture.width() + 7, font, text);
    if (picture.width() > 1) DrawString(picture.data(), picture.width() / 2, font, text);
    for (int g = 0; g < 256; ++g) {
      DrawGlyph(picture.data(), picture.width(), font, -5, -6, static_cast<uint8_t>(g));
      DrawGlyph(picture.data(), picture.width(), font, s[0] - 4, s[1] - 3, static_cast<uint8_t>(g));
    }
  }

  for (int f = 1; f <= 3; ++f) {
    WriteEntry("font" + std::to_string(f) + ".vkf", glyphs.data(), glyphs.size());
    WriteEntry("font" + std::to_string(f) + ".vks", widths.data(), widths.size());
  }
  {
    CDocView doc;
    try {
      doc.LoadFonts(res);
      doc.Open(kDocument, 1, 0);
      doc.DrawTitle();
      doc.DrawPageNumber();
    } catch (const FuzzEscape&) {
      // An empty font file cannot be loaded (a zero-byte block), as in the reader.
    }
    doc.ReleaseFonts();
  }
  ReleaseAllExcept(res);
  return 0;
}
