// Labels, frames and filled boxes drawn into RGBA pictures: the template's placeholder art
// and the layout overlay of `render --overlay` say what they show in their own pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "assets/font_builder.h"
#include "assets/png_io.h"

struct Rgb {
  uint8_t r, g, b;
};

// Small labels drawn into pictures: DejaVu Sans at 9 px, built with the toolkit's own font
// builder.
class Labeller {
 public:
  // False (with `error`) when the system has no DejaVu Sans.
  bool Open(std::string* error);
  // Text at (x, y) for its cells' top-left; returns the pen after it.
  int Draw(RgbaImage& image, int x, int y, const std::string& ascii, Rgb colour) const {
    for (unsigned char c : ascii) {
      int g = CellIndex(c);
      for (int row = 0; row < kCellHeight; ++row)
        for (int col = 0; col < kCellWidth; ++col) {
          size_t at = (static_cast<size_t>(g) * kCellWidth * kCellHeight + row * kCellWidth + col);
          uint16_t v = static_cast<uint16_t>(font_.sheet[at * 2] | (font_.sheet[at * 2 + 1] << 8));
          int px = x + col, py = y + row;
          if (v == 0 || px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
          uint8_t* p = image.At(px, py);
          int a = v >> 11;  // white text: the red channel is the coverage
          p[0] = static_cast<uint8_t>((colour.r * a + p[0] * (31 - a)) / 31);
          p[1] = static_cast<uint8_t>((colour.g * a + p[1] * (31 - a)) / 31);
          p[2] = static_cast<uint8_t>((colour.b * a + p[2] * (31 - a)) / 31);
          p[3] = 255;
        }
      x += font_.widths[static_cast<size_t>(g)];
    }
    return x;
  }
  int Width(const std::string& ascii) const {
    int w = 0;
    for (unsigned char c : ascii) w += font_.widths[static_cast<size_t>(CellIndex(c))];
    return w;
  }

 private:
  BuiltFont font_;
};

inline void Fill(RgbaImage& image, int x0, int y0, int x1, int y1, Rgb c, uint8_t alpha = 255) {
  for (int y = std::max(0, y0); y <= std::min(image.height - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(image.width - 1, x1); ++x) {
      uint8_t* p = image.At(x, y);
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = alpha;
    }
}

inline void Frame(RgbaImage& image, int x0, int y0, int x1, int y1, Rgb c) {
  Fill(image, x0, y0, x1, y0, c);
  Fill(image, x0, y1, x1, y1, c);
  Fill(image, x0, y0, x0, y1, c);
  Fill(image, x1, y0, x1, y1, c);
}
