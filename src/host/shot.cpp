#include "host/shot.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "base/ascii.h"
#include "base/rgb565.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Closes the file and keeps it only when everything before went well.
bool Finish(File file, const std::string& path, bool ok) {
  ok = (std::fclose(file.release()) == 0) && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace

bool WriteBtmShot(const std::string& path, const uint16_t* pixels, int width, int height,
                  int pitch_px) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  std::vector<uint8_t> row(2 * static_cast<size_t>(width));
  uint8_t header[4] = {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                       static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8)};
  bool ok = std::fwrite(header, 1, 4, f.get()) == 4;
  for (int y = 0; ok && y < height; ++y) {
    const uint16_t* src = pixels + static_cast<size_t>(y) * pitch_px;
    for (int x = 0; x < width; ++x) {
      row[2 * x] = static_cast<uint8_t>(src[x]);
      row[2 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
    }
    ok = std::fwrite(row.data(), 1, row.size(), f.get()) == row.size();
  }
  return Finish(std::move(f), path, ok);
}

bool WritePngShot(const std::string& path, const uint16_t* pixels, int width, int height,
                  int pitch_px) {
  if (width <= 0 || height <= 0) return false;
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return Finish(std::move(f), path, false);
  }
  std::vector<uint8_t> row(3 * static_cast<size_t>(width));
  volatile bool ok = false;
  // libpng reports errors by longjmp; nothing with a destructor is created past this point.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f.get());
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
  png_destroy_write_struct(&png, &info);
  return Finish(std::move(f), path, ok);
}

bool WriteShot(const std::string& path, const uint16_t* pixels, int width, int height,
               int pitch_px) {
  if (HasExtensionIgnoringCase(path, ".btm"))
    return WriteBtmShot(path, pixels, width, height, pitch_px);
  if (HasExtensionIgnoringCase(path, ".png"))
    return WritePngShot(path, pixels, width, height, pitch_px);
  return false;
}
