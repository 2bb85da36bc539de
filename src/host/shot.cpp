/*
 * Encodes RGB565 pixels as a BTM or PNG file. Each encoder first builds the complete file in a
 * memory vector and only then passes it to WriteOutputFile, so a refused size or failed encoding
 * never reaches the disk. No state is kept between calls.
 */
#include "host/shot.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/rgb565.h"
#include "files/output_file.h"

namespace {

// libpng calls this for each piece of output; the pointer it fetches is the vector registered with
// png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

bool WriteBtmShot(const std::string& path, const uint16_t* pixels, int width, int height,
                  int pitch_px) {
  // The header holds each dimension in two bytes, low byte first: a width of 640 (0x0280) becomes
  // 0x80, 0x02.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
  std::vector<uint8_t> out = {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                              static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8)};
  out.reserve(4 + 2 * static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // The pitch counts pixels, not bytes, and may exceed the width; the extra pixels are skipped.
    const uint16_t* src = pixels + static_cast<size_t>(y) * pitch_px;
    for (int x = 0; x < width; ++x) {
      out.push_back(static_cast<uint8_t>(src[x]));
      out.push_back(static_cast<uint8_t>(src[x] >> 8));
    }
  }
  std::string error;
  return WriteOutputFile(path, out, &error);
}

bool WritePngShot(const std::string& path, const uint16_t* pixels, int width, int height,
                  int pitch_px) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<uint8_t> row(3 * static_cast<size_t>(width));
  // Volatile because it changes after setjmp; a plain local would have an indeterminate value
  // after a longjmp.
  volatile bool ok = false;
  // libpng reports errors by longjmp; nothing with a destructor is created past this point.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &bytes, AppendToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const uint16_t* src = pixels + static_cast<size_t>(y) * pitch_px;
      for (int x = 0; x < width; ++x) {
        Expand565(src[x], &row[3 * x], &row[3 * x + 1], &row[3 * x + 2]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  // Reached after success and after a longjmp alike, so both structs are freed either way.
  png_destroy_write_struct(&png, &info);
  std::string error;
  return ok && WriteOutputFile(path, bytes, &error);
}

bool WriteShot(const std::string& path, const uint16_t* pixels, int width, int height,
               int pitch_px) {
  if (HasExtensionIgnoringCase(path, ".btm"))
    return WriteBtmShot(path, pixels, width, height, pitch_px);
  if (HasExtensionIgnoringCase(path, ".png"))
    return WritePngShot(path, pixels, width, height, pitch_px);
  // An unknown extension fails before any pixel is read.
  return false;
}
