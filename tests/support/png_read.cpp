/*
 * Turns a PNG into packed RGB triples, and a 16-bit pixel into one 0xRRGGBB number, so that tests
 * can compare the two.
 */
#include "png_read.h"

#include "assets/png_io.h"

bool ReadPngRgb(const std::string& path, RgbImage* out) {
  RgbaImage image;
  std::string error;
  if (!ReadPng(path, &image, &error)) return false;
  out->width = image.width;
  out->height = image.height;
  out->rgb.clear();
  out->rgb.reserve(static_cast<size_t>(image.width) * image.height * 3);
  // Takes three bytes out of four, leaving out alpha.
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    out->rgb.insert(out->rgb.end(), &image.rgba[i], &image.rgba[i + 3]);
  return true;
}

uint32_t Rgb565To888(uint16_t v) {
  uint8_t r, g, b;
  Expand565(v, &r, &g, &b);
  return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}
