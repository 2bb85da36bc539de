#include <algorithm>
#include <cmath>

#include "art.h"
#include "paint.h"

void MakeLens(Pictures* out) {
  // Coloured balls on a dark ground. The lens shows this picture through a mesh of a quarter
  // of the page's pixels, so it is kept mid-bright: lively, but never louder than the text.
  Canvas balls(640, 320, Hex(0x0a0c1a));
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 640; ++x) {
      float v = 0.5f + 0.5f * std::sin(x * 0.031f) * std::cos(y * 0.047f);
      balls.Blend(x, y, Hex(0x1a2450), v * 0.6f);
    }
  for (int i = 0; i < 70; ++i) {
    float x = Noise01(900 + i * 5) * 640, y = Noise01(901 + i * 5) * 320;
    float r = 10 + Noise01(902 + i * 5) * 26;
    Rgb colour = Hsv(Noise01(903 + i * 5), 0.7f, 0.6f);
    balls.Sphere(x, y, r, colour);
  }
  out->push_back({"balls.btm", balls.Png(false)});

  // The lens map: 160 rows of 320 horizontal displacements. Outside the two bubbles the
  // samples come from 32 pixels to the right; inside, from nearer the bubble's centre, so
  // the picture swells under them.
  RgbaImage lens(320, 160);
  struct Bubble {
    float cx, cy, r;
  };
  const Bubble bubbles[] = {{110, 80, 62}, {240, 70, 44}};
  for (int r = 0; r < 160; ++r)
    for (int c = 0; c < 320; ++c) {
      float m = 32;
      for (const Bubble& b : bubbles) {
        float dx = c - b.cx, dy = r - b.cy, d = std::hypot(dx, dy) / b.r;
        if (d < 1) m = 32 - dx * 0.55f * (1 - d * d) + 6 * std::sqrt(1 - d * d);
      }
      uint8_t* p = lens.At(c, r);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(std::clamp(m, 0.0f, 255.0f));
      p[3] = 255;
    }
  out->push_back({"glass.gry", lens});
}
