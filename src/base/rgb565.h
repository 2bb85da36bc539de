// The magazine's pixel: 16 bits, red in the top 5, green in the middle 6, blue in the low 5.
// To 8-bit channels the high bits are repeated into the low ones, so white stays white and
// Rgb565 of the expansion gives back every pixel; from 8-bit channels the low bits drop.
#pragma once

#include <cstdint>

inline constexpr uint16_t Rgb565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline void Expand565(uint16_t v, uint8_t* r, uint8_t* g, uint8_t* b) {
  unsigned r5 = (v >> 11) & 31u, g6 = (v >> 5) & 63u, b5 = v & 31u;
  *r = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
  *g = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
  *b = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
}
