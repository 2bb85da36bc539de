// Text the port draws itself (the shelf's names, its search line): UTF-8 set in a system
// font with FreeType, blended into an RGB565 picture. The magazines' own fonts are bitmap
// fonts of their own code page and stay theirs.
//
// Failure modes: with no usable font on the system Load is false and Draw draws nothing
// (the shelf then shows its covers without names); a byte that is not UTF-8 is drawn as
// '?'; everything is clipped to the picture and to `maxWidth`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct RgbPicture {
  uint16_t* pixels;
  int width, height, pitch_px;
};

class TextRaster {
 public:
  TextRaster();
  ~TextRaster();
  TextRaster(const TextRaster&) = delete;
  TextRaster& operator=(const TextRaster&) = delete;

  // The first of the system's plain sans fonts that opens, at `pixelSize`.
  bool Load(int pixelSize);
  bool Loaded() const;
  // Draws `utf8` with its baseline on row `baseline`, starting at `x`; returns how wide it
  // was (no more than `maxWidth`).
  int Draw(const RgbPicture& picture, int x, int baseline, const std::string& utf8, uint16_t colour,
           int maxWidth);
  int Measure(const std::string& utf8);

 private:
  struct Face;
  std::unique_ptr<Face> face_;
};
