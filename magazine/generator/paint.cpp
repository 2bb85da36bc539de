/*
 * Rasterises shapes, text and other canvases into a float RGB buffer with a parallel coverage
 * buffer, then quantises the result to 8-bit RGBA. The curved shapes and lines visit a pixel box,
 * turn each pixel centre's signed distance from the outline into 0..1 coverage, and hand that to
 * Canvas::Blend. Blend clips and composites, so shapes may hang off the canvas, and later calls
 * paint over earlier ones. TextPainter feeds FreeType's grey glyph bitmaps through the same Blend.
 * The noise functions keep no state, so equal inputs give equal pictures.
 */
#include "paint.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "assets/png_io.h"
#include "base/byte_reader.h"
#include "video/btm.h"

Rgb Hex(uint32_t v) {
  return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}
Rgb Lerp(const Rgb& a, const Rgb& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(const Rgb& a, float k) {
  return {a.r * k, a.g * k, a.b * k};
}
// The hue wraps, so 1.25 and -0.75 both mean 0.25. With h 0.25 and s and v 1, i is 1 and f is 0.5,
// which gives (0.5, 1, 0).
Rgb Hsv(float h, float s, float v) {
  h = h - std::floor(h);
  float i = std::floor(h * 6), f = h * 6 - i;
  float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  // A tiny negative hue can round up to exactly 1 after wrapping, making i 6; the modulo brings it
  // back to red.
  switch (static_cast<int>(i) % 6) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

// Each xor-shift and odd multiplication is reversible in 32 bits, so different inputs never
// collide. Zero maps to zero.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
// 24 bits fit a float exactly, and dividing by the largest 24-bit value makes both 0 and 1
// reachable.
float Noise01(uint32_t x) {
  return (Hash(x) & 0xFFFFFF) / 16777215.0f;
}

// alpha_ takes its size from px_, so px_ must stay declared first in the class.
Canvas::Canvas(int width, int height, Rgb fill, float alpha)
    : w_(width),
      h_(height),
      px_(static_cast<size_t>(width) * height, fill),
      alpha_(px_.size(), alpha) {}

void Canvas::Blend(int x, int y, const Rgb& c, float a) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
  a = std::min(a, 1.0f);
  size_t i = Index(x, y);
  px_[i] = Lerp(px_[i], c, a);
  alpha_[i] = alpha_[i] + (1 - alpha_[i]) * a;
}

// Replaces colour and coverage outright, where Blend would mix them.
void Canvas::Set(int x, int y, const Rgb& c, float a) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  px_[Index(x, y)] = c;
  alpha_[Index(x, y)] = a;
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, const Rgb& c, float a) {
  for (int y = std::max(0, y0); y <= std::min(h_ - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(w_ - 1, x1); ++x) Blend(x, y, c, a);
}

// Both end rows are included: y0 gets exactly top and y1 exactly bottom. A single row would divide
// by zero, so it takes top.
void Canvas::VerticalGradient(int x0, int y0, int x1, int y1, const Rgb& top, const Rgb& bottom) {
  for (int y = y0; y <= y1; ++y) {
    float t = y1 > y0 ? static_cast<float>(y - y0) / (y1 - y0) : 0;
    FillRect(x0, y, x1, y, Lerp(top, bottom, t));
  }
}

namespace {
// A one-pixel ramp centred on the outline: -0.5 or less gives 1, 0 gives 0.5, and 0.5 or more
// gives 0.
float Coverage(float distanceOutside) {
  return std::clamp(0.5f - distanceOutside, 0.0f, 1.0f);
}
}  // namespace

void Canvas::RoundRect(float x0, float y0, float x1, float y1, float radius, const Rgb& c,
                       float a) {
  // The casts cut towards zero, so the extra pixel on each side keeps the soft edge inside the
  // box.
  for (int y = static_cast<int>(y0) - 1; y <= static_cast<int>(y1) + 1; ++y)
    for (int x = static_cast<int>(x0) - 1; x <= static_cast<int>(x1) + 1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      // qx and qy measure how far the pixel centre lies beyond the rectangle shrunk by the radius.
      // With x0 10 and radius 4, halfway down the side, px 10.5 gives d -0.5 and full coverage,
      // while px 9.5 gives d 0.5 and none. Deep inside d is -radius, so a solid fill needs a
      // radius of at least 0.5.
      float qx = std::max({x0 + radius - px, px - (x1 - radius), 0.0f});
      float qy = std::max({y0 + radius - py, py - (y1 - radius), 0.0f});
      float d = std::sqrt(qx * qx + qy * qy) - radius;
      Blend(x, y, c, a * Coverage(d));
    }
}

void Canvas::Disc(float cx, float cy, float r, const Rgb& c, float a) {
  for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r;
      Blend(x, y, c, a * Coverage(d));
    }
}

// r is the middle of the band: r 20 with thickness 4 paints from 18 to 22.
void Canvas::Ring(float cx, float cy, float r, float thickness, const Rgb& c, float a) {
  for (int y = static_cast<int>(cy - r - thickness) - 1;
       y <= static_cast<int>(cy + r + thickness) + 1; ++y)
    for (int x = static_cast<int>(cx - r - thickness) - 1;
         x <= static_cast<int>(cx + r + thickness) + 1; ++x) {
      float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r) - thickness / 2;
      Blend(x, y, c, a * Coverage(d));
    }
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, const Rgb& c, float a) {
  float minx = std::min(x0, x1) - width, maxx = std::max(x0, x1) + width;
  float miny = std::min(y0, y1) - width, maxy = std::max(y0, y1) + width;
  float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int y = static_cast<int>(miny); y <= static_cast<int>(maxy); ++y)
    for (int x = static_cast<int>(minx); x <= static_cast<int>(maxx); ++x) {
      float px = x + 0.5f - x0, py = y + 0.5f - y0;
      // t is the nearest point along the segment. Clamping it rounds the ends, and a line of zero
      // length becomes a dot of diameter width.
      float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0;
      float d = std::hypot(px - t * dx, py - t * dy) - width / 2;
      Blend(x, y, c, a * Coverage(d));
    }
}

void Canvas::Sphere(float cx, float cy, float r, const Rgb& c) {
  for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
      float nx = (x + 0.5f - cx) / r, ny = (y + 0.5f - cy) / r;
      float d2 = nx * nx + ny * ny;
      // d2 is in units of the radius, so the distance is scaled back to pixels before the
      // one-pixel ramp applies.
      float cov = Coverage((std::sqrt(d2) - 1) * r);
      if (cov <= 0) continue;
      // Rim pixels may have centres just outside the circle, where 1 - d2 is negative and the root
      // would be NaN.
      float nz = std::sqrt(std::max(0.0f, 1 - d2));
      // The light vector is close to unit length and points up, left and towards the viewer, as y
      // grows downwards.
      float light = std::max(0.0f, -0.45f * nx - 0.55f * ny + 0.7f * nz);
      float specular = std::pow(std::max(0.0f, light), 24.0f);
      // The unlit side keeps 18% of the colour. The 24th power holds the highlight tight: light
      // 0.9 already falls to about 0.08.
      Rgb shade = Lerp(Scale(c, 0.18f + 0.82f * light), Rgb{1, 1, 1}, specular * 0.8f);
      Blend(x, y, shade, cov);
    }
}

// With no points the bounds stay inverted and the loops never run, so pts.size() - 1 is not
// reached with size 0.
void Canvas::Polygon(const std::vector<std::pair<float, float>>& pts, const Rgb& c, float a) {
  float miny = 1e9f, maxy = -1e9f, minx = 1e9f, maxx = -1e9f;
  for (auto& p : pts) {
    miny = std::min(miny, p.second), maxy = std::max(maxy, p.second);
    minx = std::min(minx, p.first), maxx = std::max(maxx, p.first);
  }
  // 4x4 supersampled even-odd fill.
  for (int y = static_cast<int>(miny); y <= static_cast<int>(maxy); ++y)
    for (int x = static_cast<int>(minx); x <= static_cast<int>(maxx); ++x) {
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
          bool in = false;
          // j trails i and starts at the last point, which closes the outline without repeating
          // the first.
          for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            auto [xi, yi] = pts[i];
            auto [xj, yj] = pts[j];
            // The two strict comparisons differ only when the edge crosses this height, so
            // horizontal edges are skipped before the division and a shared corner counts once.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
          }
          inside += in;
        }
      Blend(x, y, c, a * inside / 16.0f);
    }
}

void Canvas::Draw(const Canvas& o, int x, int y) {
  for (int j = 0; j < o.h_; ++j)
    for (int i = 0; i < o.w_; ++i) Blend(x + i, y + j, o.Get(i, j), o.Alpha(i, j));
}

// Parts of the window outside this canvas stay black with coverage 1, the defaults of a new
// Canvas.
Canvas Canvas::Crop(int x, int y, int w, int h) const {
  Canvas out(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (x + i >= 0 && y + j >= 0 && x + i < w_ && y + j < h_)
        out.Set(i, j, Get(x + i, y + j), Alpha(x + i, y + j));
  return out;
}

RgbaImage Canvas::Png(bool keyed) const {
  RgbaImage out(w_, h_);
  for (size_t i = 0; i < px_.size(); ++i) {
    auto ch = [](float v) {
      return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    uint8_t* p = &out.rgba[i * 4];
    p[0] = ch(px_[i].r);
    p[1] = ch(px_[i].g);
    p[2] = ch(px_[i].b);
    // Colour is kept even where alpha becomes 0, and coverage of exactly one half stays opaque.
    p[3] = keyed && alpha_[i] < 0.5f ? 0 : 255;
  }
  return out;
}

// FreeType calls return nonzero on failure. The library handle is stored before the face is
// opened, so the destructor releases it even if the font fails to load; text calls then draw
// nothing.
TextPainter::TextPainter(const std::string& ttfPath) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return;
  lib_ = lib;
  FT_Face face;
  if (FT_New_Face(lib, ttfPath.c_str(), 0, &face) == 0) face_ = face;
}

TextPainter::~TextPainter() {
  // The face goes first, because closing the library frees its faces too.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (lib_) FT_Done_FreeType(static_cast<FT_Library>(lib_));
}

namespace {
// n counts the continuation bytes, and the mask strips the length bits from the lead byte. C3 A9
// gives 3, then 3 * 64 + 41 = 233. A sequence cut off by the end of the string yields the bits
// read so far.
std::vector<char32_t> Decode(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : 3;
    char32_t c = n == 0 ? b : (b & (0x3F >> n));
    for (int k = 1; k <= n && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += 1 + n;
  }
  return out;
}
}  // namespace

// Advances are in 1/64 pixel and are rounded once at the end, so errors don't build up per glyph.
// Size, hinting target and skipped glyphs match Draw, which keeps centring true.
int TextPainter::Width(const std::string& utf8, int sizePx) {
  if (!face_) return 0;
  FT_Face face = static_cast<FT_Face>(face_);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(sizePx));
  long pen = 0;
  for (char32_t c : Decode(utf8)) {
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT)) continue;
    pen += face->glyph->advance.x;
  }
  return static_cast<int>((pen + 32) >> 6);
}

int TextPainter::Draw(Canvas& canvas, int x, int baseline, const std::string& utf8, int sizePx,
                      const Rgb& c, float a) {
  if (!face_) return x;
  FT_Face face = static_cast<FT_Face>(face_);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(sizePx));
  long pen = static_cast<long>(x) << 6;
  for (char32_t ch : Decode(utf8)) {
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) continue;
    FT_GlyphSlot g = face->glyph;
    // bitmap_top counts upwards from the baseline while rows grow downwards, hence the
    // subtraction.
    int gx = static_cast<int>((pen + 32) >> 6) + g->bitmap_left, gy = baseline - g->bitmap_top;
    for (unsigned r = 0; r < g->bitmap.rows; ++r)
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        // Rows are pitch bytes apart, which can be more than the glyph's width.
        float cov =
            g->bitmap.buffer[static_cast<int>(r) * g->bitmap.pitch + static_cast<int>(col)] /
            255.0f;
        canvas.Blend(gx + static_cast<int>(col), gy + static_cast<int>(r), c, cov * a);
      }
    pen += g->advance.x;
  }
  return static_cast<int>((pen + 32) >> 6);
}

int TextPainter::DrawCentred(Canvas& canvas, int cx, int baseline, const std::string& utf8,
                             int sizePx, const Rgb& c, float a) {
  return Draw(canvas, cx - Width(utf8, sizePx) / 2, baseline, utf8, sizePx, c, a);
}
