/*
 * Converts pictures between PNG bytes, RGBA pixels and RGB565 pixels, each held whole in memory.
 * Reading runs from a file's bytes through DecodePng; writing runs through EncodePng and ends at
 * the output file, which is not touched if encoding fails. The coding is done by libpng's
 * simplified API, whose png_image carries the state and the error message between calls. A decoded
 * picture replaces the caller's image only after all of it was read.
 */
#include "assets/png_io.h"

#include <png.h>

#include <cstring>

#include "files/output_file.h"
#include "files/whole_file.h"
#include "video/btm.h"

bool DecodePng(const std::vector<uint8_t>& bytes, const std::string& name, RgbaImage* image,
               std::string* error, bool* hasAlpha) {
  png_image png;
  // libpng requires a zeroed structure with its version set before the first call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    *error = name + ": " + png.message;
    return false;
  }
  // The header alone decides what the pixels would cost: it is judged before any of them
  // is allocated.
  if (!BtmSizeAllowed(png.width, png.height)) {
    *error = name + ": " + std::to_string(png.width) + "x" + std::to_string(png.height) +
             ", larger than the " + std::to_string(kBtmMaxSide) + "x" +
             std::to_string(kBtmMaxSide) + " a picture may be";
    // Once the header was read, png owns libpng's read state, so leaving before the finishing call
    // has to free it.
    png_image_free(&png);
    return false;
  }
  // This must come before the next line, which overwrites the file's own format with the one
  // wanted for the output.
  if (hasAlpha) *hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = PNG_FORMAT_RGBA;
  RgbaImage out(static_cast<int>(png.width), static_cast<int>(png.height));
  // A row stride of 0 means tightly packed rows, which is how RgbaImage stores them.
  if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) {
    *error = name + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  *image = std::move(out);
  return true;
}

bool ReadPng(const std::string& path, RgbaImage* image, std::string* error, bool* hasAlpha) {
  std::vector<uint8_t> bytes;
  return ReadWholeFile(path, &bytes, error) && DecodePng(bytes, path, image, error, hasAlpha);
}

bool EncodePng(const RgbaImage& image, std::vector<uint8_t>* bytes, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer this call only works out the size needed.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
    *error = std::string("cannot encode a PNG: ") + png.message;
    return false;
  }
  bytes->resize(size);
  if (!png_image_write_to_memory(&png, bytes->data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    *error = std::string("cannot encode a PNG: ") + png.message;
    return false;
  }
  // The second call set size to the bytes really written, so this trims any surplus.
  bytes->resize(size);
  return true;
}

bool WritePng(const std::string& path, const RgbaImage& image, std::string* error) {
  std::vector<uint8_t> bytes;
  return EncodePng(image, &bytes, error) && WriteOutputFile(path, bytes, error);
}

bool ParseHexRgb(const std::string& text, uint32_t* rrggbb) {
  // One '#' at most is dropped: "##12345" still has six characters left, but fails at the
  // remaining '#'.
  std::string s = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (s.size() != 6) return false;
  unsigned v = 0;
  for (char c : s) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) return false;
    // Six digits fill 24 bits, so v cannot overflow; "1F" gives 1, then 1 * 16 + 15 = 31.
    v = v * 16 + static_cast<unsigned>(d);
  }
  *rrggbb = v;
  return true;
}

bool ParseHexColour(const std::string& text, uint16_t* colour) {
  uint32_t v = 0;
  if (!ParseHexRgb(text, &v)) return false;
  *colour =
      Rgb565(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
  return true;
}

RgbaImage Rgb565ToImage(const uint16_t* pixels, int width, int height, bool keyed) {
  RgbaImage out(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint16_t v = pixels[static_cast<size_t>(y) * width + x];
      uint8_t* p = out.At(x, y);
      Expand565(v, &p[0], &p[1], &p[2]);
      // Only the exact value 0 is keyed; a nearly black pixel stays opaque.
      p[3] = (keyed && v == 0) ? 0 : 255;
    }
  return out;
}
