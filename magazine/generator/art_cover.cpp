/*
 * Paints the ten cover pictures and the closing page, each on a canvas of its own, and appends
 * them to the caller's list under their entry names. MakeCovers calls one helper per picture, and
 * the helpers share nothing but the two colours and the fonts. The two full-screen skies are
 * exported without alpha; the smaller parts start fully transparent and are exported with it, so
 * the cover shows around them. Within a picture later strokes cover earlier ones, which makes the
 * order of calls matter.
 */
#include <algorithm>
#include <cmath>

#include "art.h"
#include "paint.h"

namespace {
const Rgb kAmber = Hex(0xffb840), kCream = Hex(0xf2ead8);

// The night sky with a horizon grid that the cover is built on.
Canvas Sky(uint32_t seed, const Rgb& top, const Rgb& bottom) {
  Canvas c(640, 480);
  c.VerticalGradient(0, 0, 639, 300, top, bottom);
  c.VerticalGradient(0, 301, 639, 479, Hex(0x12081e), Hex(0x050208));
  for (int i = 0; i < 260; ++i) {
    // Each star takes three neighbouring noise indices, for x, y and brightness; the stride of 3
    // keeps stars from sharing any.
    float x = Noise01(seed + i * 3) * 640, y = Noise01(seed + i * 3 + 1) * 290;
    float b = Noise01(seed + i * 3 + 2);
    c.Disc(x, y, b > 0.93f ? 1.2f : 0.6f, Lerp(Hex(0x8090ff), kCream, b), 0.3f + 0.7f * b);
  }
  // A sunset glow on the horizon, then the grid running to it.
  for (int y = 200; y <= 300; ++y)
    c.FillRect(0, y, 639, y, Hex(0xff5a78), std::pow((y - 200) / 100.0f, 2.0f) * 0.55f);
  for (int k = 0; k < 14; ++k) {
    // Squaring crowds the lines at the horizon as distance would: k = 1 lands about one pixel
    // below 301, k = 13 at 480.
    float y = 301 + std::pow(k / 13.0f, 2.0f) * 179;
    c.Line(0, y, 639, y, 1.2f, Hex(0xff4fa0), 0.35f + 0.5f * k / 13.0f);
  }
  // The spokes stand 8 pixels apart on the horizon and 90 at the bottom, so the outer ones leave
  // the picture sideways.
  for (int k = -12; k <= 12; ++k)
    c.Line(320 + k * 8, 301, 320 + k * 90, 480, 1.2f, Hex(0xff4fa0), 0.6f);
  return c;
}

// The orb rising in four steps (cov01 to cov04), 240 x 120, keyed.
Canvas Orb(int step) {
  Canvas c(240, 120, {}, 0);
  // Steps 0 to 3 give a rise from 1 down to 0 and so a centre from y = 108 up to y = 44.
  float rise = 1.0f - step / 3.0f;  // 1 = just under the horizon
  float cy = 44 + rise * 64;
  c.Sphere(120, cy, 52, Hex(0xff8a3c));
  for (int y = 0; y < 120; ++y) {
    // Cut by the horizon stripes, like an old poster's sun.
    bool stripe = y > 78 && ((y - 78) % 9) < (y - 78) / 9 + 1;
    // The gaps grow by a row every nine rows: 87 to 88, 96 to 98, 105 to 108. From 112 down
    // everything is cleared, which hides the part still under the horizon.
    if (y >= 112 || stripe)
      for (int x = 0; x < 240; ++x) c.Set(x, y, {}, 0);
  }
  // Drawn after the clearing loop, so the stripes do not cut the ring.
  if (step >= 1) c.Ring(120, cy, 64, 2.0f, Hex(0xffd080), 0.35f * step);
  return c;
}

Canvas Masthead(const ArtFonts& f) {
  Canvas c(280, 90, {}, 0);
  TextPainter bold(f.sansBold), serif(f.serifItalic);
  // Twenty-five dark copies, shifted by up to two pixels each way, form an outline and must come
  // before the amber letters.
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) bold.Draw(c, 8 + dx, 52 + dy, "VK", 56, Hex(0x1a0820));
  bold.Draw(c, 8, 52, "VK", 56, kAmber);
  bold.Draw(c, 104, 40, "SAMPLER", 26, kCream);
  serif.Draw(c, 106, 60, "a magazine with music", 14, Hex(0xc8d0ff));
  c.FillRect(104, 70, 268, 71, kAmber);
  return c;
}

Canvas Star() {
  Canvas c(40, 40, {}, 0);
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i < 10; ++i) {
    // Starts at minus a quarter turn, which is straight up since y grows downwards, and alternates
    // radius 18 and 7 every 36 degrees for five points.
    float a = -1.5707963f + i * 3.14159265f / 5, r = i % 2 ? 7.0f : 18.0f;
    pts.push_back({20 + r * std::cos(a), 20 + r * std::sin(a)});
  }
  c.Polygon(pts, Hex(0xfff0b0));
  c.Disc(20, 20, 4, Hex(0xffffff));
  return c;
}

Canvas MusicBadge(const ArtFonts& f) {
  Canvas c(150, 100, {}, 0);
  TextPainter bold(f.sansBold);
  c.Disc(75, 48, 44, Hex(0x2a1848));
  c.Ring(75, 48, 44, 3, kAmber);
  c.Disc(62, 62, 8, kCream);
  c.Disc(90, 56, 8, kCream);
  c.Line(69, 62, 69, 26, 3, kCream);
  c.Line(97, 56, 97, 20, 3, kCream);
  c.Line(69, 27, 97, 21, 5, kCream);
  bold.DrawCentred(c, 75, 84, "5 SONGS", 11, kAmber);
  return c;
}

Canvas Ribbon(const ArtFonts& f) {
  Canvas c(80, 30, {}, 0);
  TextPainter bold(f.sansBold);
  c.Polygon({{0, 4}, {80, 4}, {72, 15}, {80, 26}, {0, 26}, {8, 15}}, Hex(0xd0305a));
  bold.DrawCentred(c, 40, 20, "ISSUE 1", 11, kCream);
  return c;
}

Canvas Tab(const ArtFonts& f) {
  Canvas c(28, 80, {}, 0);
  TextPainter bold(f.sansBold);
  // Six pixels wider than the canvas, so the right-hand corners fall outside and that edge stays
  // straight.
  c.RoundRect(0, 0, 34, 80, 6, kAmber);
  bold.DrawCentred(c, 15, 24, "N", 14, Hex(0x2a1400));
  bold.DrawCentred(c, 15, 44, "o", 12, Hex(0x2a1400));
  bold.DrawCentred(c, 15, 66, "1", 18, Hex(0x2a1400));
  return c;
}
}  // namespace

void MakeCovers(const ArtFonts& fonts, Pictures* out) {
  out->push_back({"cov00.btm", Sky(5, Hex(0x0a0830), Hex(0x5a1a5a)).Png(false)});
  for (int step = 0; step < 4; ++step)
    out->push_back({"cov0" + std::to_string(step + 1) + ".btm", Orb(step).Png(true)});
  out->push_back({"cov05.btm", Masthead(fonts).Png(true)});
  out->push_back({"cov06.btm", Star().Png(true)});
  out->push_back({"cov07.btm", MusicBadge(fonts).Png(true)});
  out->push_back({"cov08.btm", Ribbon(fonts).Png(true)});
  out->push_back({"cov09.btm", Tab(fonts).Png(true)});

  Canvas end = Sky(77, Hex(0x020410), Hex(0x1a2a5a));
  TextPainter bold(fonts.sansBold), serif(fonts.serifItalic);
  Canvas moon(640, 480, {}, 0);
  moon.Sphere(320, 230, 70, Hex(0xc0d0ff));
  end.Draw(moon, 0, 0);
  // The faint black copy, two pixels right and down, is the shadow and has to lie under the amber
  // line.
  bold.DrawCentred(end, 322, 112, "Thank you for reading", 30, Hex(0x000000), 0.6f);
  bold.DrawCentred(end, 320, 110, "Thank you for reading", 30, kAmber);
  serif.DrawCentred(end, 320, 400, "VK SAMPLER, issue one. Until the next one.", 16, kCream);
  out->push_back({"endcov.btm", end.Png(false)});
}
