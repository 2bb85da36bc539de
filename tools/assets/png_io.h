// PNG files as 8-bit RGBA pixels, and the magazine's RGB565 pixels to and from them.
//
// Failure modes: ReadPng and WritePng return false and fill `error`; nothing is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/rgb565.h"

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4, top row first

  RgbaImage() = default;
  RgbaImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// `hasAlpha`, when given, tells whether the file has an alpha channel or a transparent
// colour of its own (an opaque PNG reads as alpha 255 everywhere).
// A picture larger than kBtmMaxSide in either direction is refused from its header, before
// its pixels are allocated. `name` is what messages call the bytes.
bool DecodePng(const std::vector<uint8_t>& bytes, const std::string& name, RgbaImage* image,
               std::string* error, bool* hasAlpha = nullptr);
bool ReadPng(const std::string& path, RgbaImage* image, std::string* error,
             bool* hasAlpha = nullptr);
bool EncodePng(const RgbaImage& image, std::vector<uint8_t>* bytes, std::string* error);
// Through the checked output (files/output_file.h): no partial file, no link followed.
bool WritePng(const std::string& path, const RgbaImage& image, std::string* error);

// "RRGGBB" (an optional leading '#') to RGB565; false when it is not six hex digits.
bool ParseHexColour(const std::string& text, uint16_t* colour);
// The same as 8-bit channels, 0xRRGGBB.
bool ParseHexRgb(const std::string& text, uint32_t* rrggbb);

// RGB565 pixels (a BTM picture's rows) as an RGBA image; with `keyed`, 0x0000 becomes
// fully transparent.
RgbaImage Rgb565ToImage(const uint16_t* pixels, int width, int height, bool keyed);
