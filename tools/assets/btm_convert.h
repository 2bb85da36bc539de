// PNG pictures to BTM pictures and back.
//
// Colour keying: with `key`, a pixel whose alpha is below 128 becomes 0x0000 (the reader's
// transparent colour) and an opaque pixel that would come out as 0x0000 becomes 0x0001, so
// a keyed drawing shows exactly the pixels that were opaque in the PNG. Without it every
// pixel is converted as it is (alpha ignored).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/png_io.h"

// Empty when the picture is larger than 65535 in either direction.
std::vector<uint8_t> EncodeBtm(const RgbaImage& image, bool key);
// For a picture painted without alpha: pixels of exactly the 8-bit colour `rrggbb` become
// 0x0000 and every other pixel is opaque (0x0000 moved to 0x0001, as with `key`).
std::vector<uint8_t> EncodeBtmKeyColour(const RgbaImage& image, uint32_t rrggbb);
// False (and `error` set) when the bytes are shorter than the header says.
bool DecodeBtm(const std::vector<uint8_t>& btm, bool keyed, RgbaImage* image, std::string* error);
