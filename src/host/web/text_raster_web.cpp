// Text in the web build: FreeType has no web build here, and the page never shows a shelf.
#include "host/text_raster.h"

struct TextRaster::Face {};

TextRaster::TextRaster() = default;
TextRaster::~TextRaster() = default;

bool TextRaster::Load(int) {
  return false;
}

bool TextRaster::Loaded() const {
  return false;
}

int TextRaster::Draw(const RgbPicture&, int, int, const std::string&, uint16_t, int) {
  return 0;
}

int TextRaster::Measure(const std::string&) {
  return 0;
}
