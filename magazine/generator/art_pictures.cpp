/*
 * Paints the six small pictures that the articles show, each by a helper that builds and returns
 * its own canvas. Five start fully transparent and keep their alpha on export, so the page shows
 * around their outlines; the glyph cell fills its whole canvas and is exported without. Shapes are
 * laid from back to front, so moving a call can hide a detail.
 */
#include <algorithm>
#include <cmath>

#include "art.h"
#include "paint.h"

namespace {
const Rgb kAmber = Hex(0xffb840), kCream = Hex(0xf2ead8), kCyan = Hex(0x7fd4ff),
          kDark = Hex(0x0a0d18);

Canvas Monitor(const ArtFonts& f) {
  Canvas c(180, 140, {}, 0);
  c.RoundRect(4, 2, 176, 116, 8, Hex(0xc8c0b0));
  c.RoundRect(12, 10, 168, 106, 3, Hex(0x0e1430));
  c.FillRect(12, 10, 168, 24, Hex(0x2a1a5a));
  TextPainter bold(f.sansBold);
  bold.Draw(c, 18, 22, "VK SAMPLER", 10, kAmber);
  for (int k = 0; k < 7; ++k) {
    // The noise varies the line lengths from 60 pixels up, so that the bars look like ragged text.
    int w = 60 + static_cast<int>(Noise01(40 + k) * 70);
    c.FillRect(22, 32 + k * 9, 22 + w, 34 + k * 9, k == 0 ? kAmber : kCream, 0.8f);
  }
  c.Sphere(140, 60, 12, Hex(0x40c0ff));
  c.FillRect(12, 96, 168, 106, Hex(0x05070e));
  for (int b = 0; b < 6; ++b) c.RoundRect(16 + b * 22, 98, 34 + b * 22, 104, 2, Hex(0x34427a));
  c.Polygon({{70, 116}, {110, 116}, {118, 132}, {62, 132}}, Hex(0xa8a090));
  c.RoundRect(50, 130, 130, 137, 3, Hex(0xc8c0b0));
  return c;
}

Canvas Disk() {
  Canvas c(90, 90, {}, 0);
  c.RoundRect(2, 2, 88, 88, 4, Hex(0x3050c0));
  c.FillRect(22, 2, 66, 30, Hex(0xc8ccd8));
  c.FillRect(50, 7, 60, 26, Hex(0x3050c0));
  c.RoundRect(14, 44, 76, 86, 3, Hex(0xf2ead8));
  for (int k = 0; k < 4; ++k) c.FillRect(20, 52 + k * 8, 70, 53 + k * 8, Hex(0x8090c0));
  return c;
}

Canvas Cell(const ArtFonts& f) {
  // One glyph cell of 10 x 13, each pixel shown 12 times larger, with the grid.
  Canvas glyph(10, 13, {}, 0);
  TextPainter sans(f.sans);
  sans.Draw(glyph, 1, 10, "g", 11, kCream);
  // Ten by thirteen cells of 12 pixels, plus one pixel each way for the closing grid line: 121 x
  // 157.
  Canvas c(121, 157, kDark);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 10; ++x) {
      float a = glyph.Alpha(x, y);
      // Pixels with a coverage of 0.28 or less get the plain cell colour, so faint edges of the
      // letter do not blur its shape.
      Rgb fill = a > 0.28f ? Lerp(Hex(0x202840), kCream, a) : Hex(0x141a30);
      // Each square fills 11 of its 12 pixels and leaves the first for the grid: column 0 covers 1
      // to 11, column 9 covers 109 to 119.
      c.FillRect(1 + x * 12, 1 + y * 12, 11 + x * 12, 11 + y * 12, fill);
    }
  c.FillRect(0, 1 + 10 * 12 - 1, 120, 1 + 10 * 12 - 1, kAmber, 0.9f);  // baseline
  for (int x = 0; x <= 10; ++x) c.FillRect(x * 12, 0, x * 12, 156, Hex(0x3a4470));
  for (int y = 0; y <= 13; ++y) c.FillRect(0, y * 12, 120, y * 12, Hex(0x3a4470));
  return c;
}

Canvas Tools() {
  Canvas c(100, 90, {}, 0);
  c.Line(18, 76, 64, 30, 9, Hex(0xb8c0d0));
  c.Disc(70, 24, 15, Hex(0xb8c0d0));
  c.Disc(76, 18, 8, {}, 0);
  // Bites a round notch out of the disc. Set replaces the pixel, coverage included, and the half
  // pixel measures from pixel centres.
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 100; ++x)
      if (std::hypot(x + 0.5f - 77, y + 0.5f - 17) < 7.5f) c.Set(x, y, {}, 0);
  c.Line(26, 20, 76, 74, 6, kAmber);
  c.Line(18, 12, 32, 26, 10, Hex(0xd03050));
  return c;
}

Canvas Notes() {
  Canvas c(100, 90, {}, 0);
  c.Disc(30, 70, 12, kAmber);
  c.Disc(74, 60, 12, kAmber);
  // The stems stand one pixel inside the right edge of their heads (30 + 12 = 42, 74 + 12 = 86),
  // so no gap shows.
  c.Line(41, 70, 41, 14, 4, kAmber);
  c.Line(85, 60, 85, 6, 4, kAmber);
  c.Line(41, 16, 85, 8, 8, kAmber);
  c.Line(41, 28, 85, 20, 5, kAmber);
  c.Disc(16, 24, 3, kCyan);
  c.Disc(92, 80, 2, kCyan);
  return c;
}

Canvas Mouse() {
  Canvas c(70, 100, {}, 0);
  c.Line(35, 0, 35, 14, 2, Hex(0x8890b0));
  c.RoundRect(6, 14, 64, 98, 26, Hex(0xd8d4c8));
  c.FillRect(34, 16, 35, 50, Hex(0x808080));
  c.FillRect(8, 50, 62, 51, Hex(0x808080));
  c.RoundRect(10, 18, 33, 49, 10, kAmber, 0.85f);
  return c;
}
}  // namespace

void MakeArticlePictures(const ArtFonts& fonts, Pictures* out) {
  out->push_back({"p_reader.btm", Monitor(fonts).Png(true)});
  out->push_back({"p_disk.btm", Disk().Png(true)});
  out->push_back({"p_cell.btm", Cell(fonts).Png(false)});
  out->push_back({"p_tools.btm", Tools().Png(true)});
  out->push_back({"p_notes.btm", Notes().Png(true)});
  out->push_back({"p_mouse.btm", Mouse().Png(true)});
}
