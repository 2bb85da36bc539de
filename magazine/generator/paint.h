// A small painter for the sample magazine's pictures: floating-point RGB with coverage,
// antialiased shapes and text, written out as BTM pictures at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/png_io.h"

struct Rgb {
  float r = 0, g = 0, b = 0;
};
Rgb Hex(uint32_t rrggbb);
Rgb Lerp(const Rgb& a, const Rgb& b, float t);
Rgb Scale(const Rgb& a, float k);
// Hue 0..1, saturation and value 0..1.
Rgb Hsv(float h, float s, float v);

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill = {}, float alpha = 1.0f);
  int width() const { return w_; }
  int height() const { return h_; }

  void Blend(int x, int y, const Rgb& c, float a);
  Rgb Get(int x, int y) const { return px_[Index(x, y)]; }
  float Alpha(int x, int y) const { return alpha_[Index(x, y)]; }
  void Set(int x, int y, const Rgb& c, float a = 1.0f);

  void FillRect(int x0, int y0, int x1, int y1, const Rgb& c, float a = 1.0f);  // inclusive
  void VerticalGradient(int x0, int y0, int x1, int y1, const Rgb& top, const Rgb& bottom);
  void RoundRect(float x0, float y0, float x1, float y1, float radius, const Rgb& c,
                 float a = 1.0f);
  void Disc(float cx, float cy, float r, const Rgb& c, float a = 1.0f);
  void Ring(float cx, float cy, float r, float thickness, const Rgb& c, float a = 1.0f);
  void Line(float x0, float y0, float x1, float y1, float width, const Rgb& c, float a = 1.0f);
  // A lit sphere: highlight top-left, dark rim.
  void Sphere(float cx, float cy, float r, const Rgb& c);
  void Polygon(const std::vector<std::pair<float, float>>& points, const Rgb& c, float a = 1.0f);
  // Another canvas on top, at (x, y), through its coverage.
  void Draw(const Canvas& other, int x, int y);
  Canvas Crop(int x, int y, int w, int h) const;

  // 8-bit RGBA for a PNG. With `keyed`, pixels of coverage below one half are transparent
  // and every other pixel opaque (the toolkit keys the transparent ones); without, all
  // are opaque.
  RgbaImage Png(bool keyed) const;

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * w_ + x; }
  int w_, h_;
  std::vector<Rgb> px_;
  std::vector<float> alpha_;
};

// Text through FreeType, antialiased.
class TextPainter {
 public:
  explicit TextPainter(const std::string& ttfPath);
  ~TextPainter();
  bool ok() const { return face_ != nullptr; }
  int Width(const std::string& utf8, int sizePx);
  // `baseline` is the row of the baseline; returns the pen after the text.
  int Draw(Canvas& canvas, int x, int baseline, const std::string& utf8, int sizePx, const Rgb& c,
           float a = 1.0f);
  int DrawCentred(Canvas& canvas, int cx, int baseline, const std::string& utf8, int sizePx,
                  const Rgb& c, float a = 1.0f);

 private:
  void* lib_ = nullptr;
  void* face_ = nullptr;
};

// Deterministic noise for stars and grain.
uint32_t Hash(uint32_t x);
float Noise01(uint32_t x);
