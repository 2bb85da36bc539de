// Draws the program's icon: a magazine page under the reader's glass lens. One list of
// shapes gives both the scalable SVG and the PNG sizes of the icon theme, so the two can
// never disagree.
//
//   vkmag-icon svg OUT.svg
//   vkmag-icon png SIZE OUT.png
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "assets/png_io.h"

namespace {

// The icon is designed on a 256-unit square.
constexpr double kDesign = 256.0;

struct Colour {
  uint8_t r, g, b;
  double alpha;
};

// A new kind needs a case in both Inside and Svg, or one of the two outputs will lack it.
enum class Kind { RoundRect, Circle, Ring, Capsule };

struct Shape {
  Kind kind;
  double a, b, c, d;  // RoundRect x0 y0 x1 y1 / Circle cx cy r / Ring cx cy r / Capsule x0 y0 x1 y1
  double e;           // RoundRect radius, Ring and Capsule stroke width
  Colour colour;
};

constexpr Colour kNavy{0x1d, 0x35, 0x57, 1.0};
constexpr Colour kPaper{0xf1, 0xe9, 0xd2, 1.0};
constexpr Colour kInk{0x8d, 0x99, 0xae, 1.0};
constexpr Colour kPicture{0x2a, 0x9d, 0x8f, 1.0};
constexpr Colour kGlass{0xff, 0xff, 0xff, 0.30};
constexpr Colour kGold{0xe9, 0xc4, 0x6a, 1.0};

// The order is the paint order, back to front, for both outputs: the page lies on the navy square,
// and the glass, its rim and the handle lie on the page.
const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {Kind::RoundRect, 16, 16, 240, 240, 40, kNavy},
      {Kind::RoundRect, 52, 36, 180, 212, 6, kPaper},
      {Kind::RoundRect, 70, 60, 162, 72, 6, kInk},
      {Kind::RoundRect, 70, 84, 162, 96, 6, kInk},
      {Kind::RoundRect, 70, 108, 140, 120, 6, kInk},
      {Kind::RoundRect, 70, 140, 124, 190, 4, kPicture},
      {Kind::Circle, 164, 160, 40, 0, 0, kGlass},
      {Kind::Ring, 164, 160, 40, 0, 14, kGold},
      {Kind::Capsule, 196, 192, 224, 220, 20, kGold},
  };
  return shapes;
}

// Tells whether a design point is covered by a shape; points exactly on the edge count as covered.
bool Inside(const Shape& s, double x, double y) {
  switch (s.kind) {
    case Kind::RoundRect: {
      double r = s.e;
      // The nearest point of the rectangle shrunk by the radius; near a corner that is the centre
      // of the corner's arc. For the page, (53, 37) gives the centre (58, 42) and a squared
      // distance of 50, over 36, so the point is cut off by the rounding. Each side must be at
      // least twice the radius long, or the clamp limits would cross.
      double cx = std::clamp(x, s.a + r, s.c - r);
      double cy = std::clamp(y, s.b + r, s.d - r);
      if (x < s.a || x > s.c || y < s.b || y > s.d) return false;
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }
    case Kind::Circle:
      return std::hypot(x - s.a, y - s.b) <= s.c;
    case Kind::Ring:
      // The radius runs along the middle of the stroke, as in SVG: radius 40 and width 14 cover
      // distances 33 to 47.
      return std::fabs(std::hypot(x - s.a, y - s.b) - s.c) <= s.e / 2;
    case Kind::Capsule: {
      double dx = s.c - s.a, dy = s.d - s.b;
      // The position of the nearest point along the segment, 0 at one end and 1 at the other. The
      // clamp is what gives round ends. The two ends must differ, or this divides by zero.
      double t = std::clamp(((x - s.a) * dx + (y - s.b) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      return std::hypot(x - (s.a + t * dx), y - (s.b + t * dy)) <= s.e / 2;
    }
  }
  return false;
}

// Premultiplied "over" of every shape at one design point.
void PaintPoint(double x, double y, double out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  for (const Shape& s : Shapes()) {
    if (!Inside(s, x, y)) continue;
    double a = s.colour.alpha;
    // out already carries its alpha, so only the new colour is multiplied by a. Glass over paper
    // gives red 255 * 0.3 + 241 * 0.7 = 245.2.
    out[0] = s.colour.r * a + out[0] * (1 - a);
    out[1] = s.colour.g * a + out[1] * (1 - a);
    out[2] = s.colour.b * a + out[2] * (1 - a);
    out[3] = a + out[3] * (1 - a);
  }
}

RgbaImage Render(int size) {
  constexpr int kSub = 8;  // 8x8 samples a pixel keep the 16-pixel icon's edges smooth
  RgbaImage image(size, size);
  // Design units per pixel. At size 16 a pixel is 16 units wide and its samples lie 2 units apart,
  // the first at 1.
  double unit = kDesign / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          double p[4];
          PaintPoint((px + (sx + 0.5) / kSub) * unit, (py + (sy + 0.5) / kSub) * unit, p);
          for (int i = 0; i < 4; ++i) sum[i] += p[i];
        }
      }
      double alpha = sum[3] / (kSub * kSub);
      uint8_t* out = image.At(px, py);
      for (int i = 0; i < 3; ++i) {
        // PNG wants colour not multiplied by alpha, so the mean is divided by the mean alpha. A
        // pixel half covered by navy has a mean red of 14.5 and alpha 0.5, which gives 29 again
        // instead of a dark fringe. An empty pixel skips the division by zero.
        double straight = alpha > 0 ? sum[i] / (kSub * kSub) / alpha : 0;
        out[i] = static_cast<uint8_t>(std::lround(std::clamp(straight, 0.0, 255.0)));
      }
      out[3] = static_cast<uint8_t>(std::lround(alpha * 255));
    }
  }
  return image;
}

// Returns the inside of a quoted attribute. For a translucent colour it closes that quote and
// opens a fill-opacity attribute, which the caller's own closing quote ends; 0.30 is written as
// "0.30". The opacity therefore acts on fills, not on strokes.
std::string Paint(const Colour& c) {
  char text[64];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  std::string paint = text;
  if (c.alpha < 1) paint += "\" fill-opacity=\"" + std::to_string(c.alpha).substr(0, 4);
  return paint;
}

std::string Svg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n";
  char line[256];
  for (const Shape& s : Shapes()) {
    std::string paint = Paint(s.colour);
    switch (s.kind) {
      case Kind::RoundRect:
        // SVG takes a width and height where the shape holds two corners: the page from (52, 36)
        // to (180, 212) becomes 128 by 176.
        std::snprintf(line, sizeof line,
                      "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" "
                      "fill=\"%s\"/>\n",
                      s.a, s.b, s.c - s.a, s.d - s.b, s.e, paint.c_str());
        break;
      case Kind::Circle:
        std::snprintf(line, sizeof line, "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n",
                      s.a, s.b, s.c, paint.c_str());
        break;
      case Kind::Ring:
        std::snprintf(line, sizeof line,
                      "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"none\" stroke=\"%s\" "
                      "stroke-width=\"%g\"/>\n",
                      s.a, s.b, s.c, paint.c_str(), s.e);
        break;
      case Kind::Capsule:
        // The round caps match the clamped ends in Inside.
        std::snprintf(line, sizeof line,
                      "  <line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"%s\" "
                      "stroke-width=\"%g\" stroke-linecap=\"round\"/>\n",
                      s.a, s.b, s.c, s.d, paint.c_str(), s.e);
        break;
    }
    svg += line;
  }
  return svg + "</svg>\n";
}

int Usage() {
  std::fprintf(stderr, "usage: vkmag-icon svg OUT.svg | vkmag-icon png SIZE OUT.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "svg") == 0) {
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << Svg();
    // Closing first flushes the buffer, so a write that fails late still shows in the test below.
    out.close();
    if (!out) {
      std::fprintf(stderr, "vkmag-icon: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "png") == 0) {
    // Text that is not a number gives 0, which the range check turns away with the usage.
    int size = std::atoi(argv[2]);
    if (size < 8 || size > 1024) return Usage();
    std::string error;
    if (!WritePng(argv[3], Render(size), &error)) {
      std::fprintf(stderr, "vkmag-icon: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
