// PNG screenshots as RGB888 for tests, through the toolkit's own PNG reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top first
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};
bool ReadPngRgb(const std::string& path, RgbImage* out);
// RGB565 to the RGB888 a screenshot holds (bits widened by repeating the top bits).
uint32_t Rgb565To888(uint16_t v);
