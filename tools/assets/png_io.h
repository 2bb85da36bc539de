// PNG files as 8-bit RGBA pixels, and the one RGB565 conversion the toolkit uses both ways.
//
// Failure modes: ReadPng and WritePng return false and fill `error`; nothing is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4, top row first

  RgbaImage() = default;
  RgbaImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A picture larger than kBtmMaxSide in either direction is refused from its header, before
// its pixels are allocated. `name` is what messages call the bytes.
bool DecodePng(const std::vector<uint8_t>& bytes, const std::string& name, RgbaImage* image,
               std::string* error);
bool ReadPng(const std::string& path, RgbaImage* image, std::string* error);
bool EncodePng(const RgbaImage& image, std::vector<uint8_t>* bytes, std::string* error);
// Through the checked output (host/output_file.h): no partial file, no link followed.
bool WritePng(const std::string& path, const RgbaImage& image, std::string* error);

// 8-bit channels to RGB565 by truncation; the expansion replicates the high bits into the
// low ones, so Rgb565(Expand(v)) == v for every 16-bit value.
inline uint16_t Rgb565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline void Expand565(uint16_t v, uint8_t* r, uint8_t* g, uint8_t* b) {
  uint8_t r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
  *r = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
  *g = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
  *b = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
}
// "RRGGBB" (an optional leading '#') to RGB565; false when it is not six hex digits.
bool ParseHexColour(const std::string& text, uint16_t* colour);

// RGB565 pixels (a BTM picture's rows) as an RGBA image; with `keyed`, 0x0000 becomes
// fully transparent.
RgbaImage Rgb565ToImage(const uint16_t* pixels, int width, int height, bool keyed);
