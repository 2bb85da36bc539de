// Writing the visible screen to a file: a BTM picture of the RGB565 pixels as they are, or
// an 8-bit RGB PNG (each channel widened by repeating its top bits, so white stays white).
// Both return true when the whole file was written; on failure nothing is left behind.
#pragma once

#include <cstdint>
#include <string>

bool WriteBtmShot(const std::string& path, const uint16_t* pixels, int width, int height,
                  int pitch_px);
bool WritePngShot(const std::string& path, const uint16_t* pixels, int width, int height,
                  int pitch_px);
// Chooses by the extension (.btm or .png, any case); other names are refused.
bool WriteShot(const std::string& path, const uint16_t* pixels, int width, int height,
               int pitch_px);
