/*
 * Converts between RGBA pixels and BTM bytes: a 4-byte header with 16-bit width and height, then
 * one 16-bit 565 value per pixel, row by row. Both encoders run the same template and differ just
 * in the test that picks the key pixels. The decoder checks the length before it reads the size
 * from the header.
 */
#include "assets/btm_convert.h"

#include "base/byte_reader.h"
#include "video/btm.h"

namespace {
// `clear(pixel)` says which pixels become the key colour; null for an unkeyed picture.
template <typename Clear>
std::vector<uint8_t> Encode(const RgbaImage& image, bool keyed, Clear clear) {
  if (image.width > 65535 || image.height > 65535) return {};
  std::vector<uint8_t> out(BtmBytes(image.width, image.height));
  PutU16(&out[0], static_cast<uint16_t>(image.width));
  PutU16(&out[2], static_cast<uint16_t>(image.height));
  size_t at = 4;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x, at += 2) {
      const uint8_t* p = image.At(x, y);
      uint16_t v = Rgb565(p[0], p[1], p[2]);
      // The test sees the 8-bit source pixel, not the packed value, so an opaque 1,1,1 that packs
      // to 0 is stored as 1 and stays visible, while a key pixel becomes 0 whatever its colour
      // was.
      if (keyed) v = clear(p) ? 0 : (v == 0 ? 1 : v);
      PutU16(&out[at], v);
    }
  return out;
}
}  // namespace

std::vector<uint8_t> EncodeBtm(const RgbaImage& image, bool key) {
  return Encode(image, key, [](const uint8_t* p) { return p[3] < 128; });
}

std::vector<uint8_t> EncodeBtmKeyColour(const RgbaImage& image, uint32_t rrggbb) {
  return Encode(image, true, [rrggbb](const uint8_t* p) {
    return ((static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2]) == rrggbb;
  });
}

bool DecodeBtm(const std::vector<uint8_t>& btm, bool keyed, RgbaImage* image, std::string* error) {
  if (!BtmFits(btm.data(), btm.size())) {
    *error =
        "not a BTM picture: " + std::to_string(btm.size()) + " bytes, shorter than its header says";
    return false;
  }
  int w = BtmWidth(btm.data()), h = BtmHeight(btm.data());
  std::vector<uint16_t> pixels(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = GetU16(&btm[4 + 2 * i]);
  *image = Rgb565ToImage(pixels.data(), w, h, keyed);
  return true;
}
