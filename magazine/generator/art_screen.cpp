/*
 * Paints the reader's main screen twice, once with plain and once with lit buttons, and cuts most
 * of the other pictures from these two. The plain copy becomes the background and lends each
 * corner frame its backdrop, while the highlights are crops of the lit copy. One button table
 * supplies both the painted faces and the crop columns. The pointers are independent and the only
 * pictures here exported with alpha.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "art.h"
#include "paint.h"

namespace {
const Rgb kNavy = Hex(0x0c1020), kPanel = Hex(0x11162b), kAmber = Hex(0xffb840),
          kCream = Hex(0xf2ead8);
const Rgb kInk = Hex(0x0a0d18), kMuted = Hex(0x8a92b4);

// Both x0 and x1 belong to the face: HELP runs from 23 to 98, which is 76 columns and equals its
// hw. For ANIM and EXIT the highlight starts two columns left of the face and so includes a little
// of the bar.
struct Button {
  const char* name;
  const char* label;
  int x0, x1;  // the face, inside the hit area
  int hx, hw;  // the highlight picture: column and width
};
// Faces lie inside the hit areas; the highlight pictures sit where the reader puts them and
// are cut from a lit copy of the whole screen, so their edges match the bar exactly.
const Button kButtons[] = {
    {"help.btm", "HELP", 23, 98, 23, 76},    {"msx.btm", "MUSIC", 102, 177, 102, 76},
    {"menu.btm", "MENU", 181, 256, 181, 76}, {"back.btm", "BACK", 260, 342, 260, 83},
    {"anim.btm", "ANIM", 346, 426, 344, 83}, {"exit.btm", "EXIT", 430, 512, 428, 85},
};
// Both rows are part of the face, twelve in all, hence the + 1 wherever a height or an outer edge
// is worked out.
constexpr int kFaceTop = 436, kFaceBottom = 447;

void Stars(Canvas& c, int y0, int y1, uint32_t seed, int count) {
  for (int i = 0; i < count; ++i) {
    float x = Noise01(seed + i * 3) * c.width(), y = y0 + Noise01(seed + i * 3 + 1) * (y1 - y0);
    // One number sets size, colour and opacity together, and the floor of 0.25 keeps the dimmest
    // star visible.
    float b = 0.25f + 0.75f * Noise01(seed + i * 3 + 2);
    c.Disc(x, y, b > 0.9f ? 1.0f : 0.6f, Lerp(Hex(0x8090ff), kCream, b), b);
  }
}

void ButtonFace(Canvas& c, TextPainter& label, const Button& b, bool lit) {
  // The rounded shape is given its outer edges, FillRect its last pixel, hence x1 + 1 here and x1
  // - 1 below. What stays uncovered is a frame one pixel wide.
  c.RoundRect(b.x0, kFaceTop, b.x1 + 1, kFaceBottom + 1, 3, lit ? Hex(0x6a4a10) : Hex(0x05070e));
  for (int y = kFaceTop + 1; y <= kFaceBottom - 1; ++y) {
    float t = static_cast<float>(y - kFaceTop) / (kFaceBottom - kFaceTop);
    Rgb top = lit ? Hex(0xffd888) : Hex(0x34427a), bottom = lit ? Hex(0xd88a1c) : Hex(0x1a2246);
    c.FillRect(b.x0 + 1, y, b.x1 - 1, y, Lerp(top, bottom, t));
  }
  c.FillRect(b.x0 + 2, kFaceTop + 1, b.x1 - 2, kFaceTop + 1, lit ? Hex(0xfff0c8) : Hex(0x5060a0),
             0.8f);
  label.DrawCentred(c, (b.x0 + b.x1 + 1) / 2, kFaceBottom - 2, b.label, 9,
                    lit ? Hex(0x2a1800) : kCream);
}

// The lit flag reaches nothing but the button faces. Everything else has to come out the same in
// both calls, or the highlights would not match the background around them.
Canvas Screen(const ArtFonts& fonts, bool lit) {
  Canvas c(640, 480, kNavy);
  TextPainter bold(fonts.sansBold), sans(fonts.sans), serif(fonts.serifItalic);
  // Masthead.
  c.VerticalGradient(0, 0, 639, 79, Hex(0x221650), Hex(0x0e1430));
  Stars(c, 2, 74, 11, 90);
  c.Sphere(586, 38, 24, Hex(0xff7a3c));
  c.Ring(586, 38, 33, 2.0f, Hex(0xffd080), 0.7f);
  bold.Draw(c, 32, 50, "VK SAMPLER", 36, Hex(0x000000), 0.6f);
  bold.Draw(c, 30, 48, "VK SAMPLER", 36, kAmber);
  serif.Draw(c, 300, 30, "an illustrated magazine", 14, kCream);
  serif.Draw(c, 300, 50, "with music, issue one", 14, Hex(0xc0c8ff));
  c.FillRect(0, 76, 639, 77, kAmber, 0.9f);
  c.FillRect(0, 78, 639, 79, Hex(0x000000), 0.5f);
  // The page area: calm, dark, so text stays legible over the lens's mesh.
  c.VerticalGradient(0, 80, 639, 399, Hex(0x141a34), Hex(0x0d1124));
  // Two-pixel dots every four rows; the last one covers 396 and 397 and stops short of the amber
  // rule at 400.
  for (int y = 84; y <= 396; y += 4) c.FillRect(36, y, 37, y + 1, kAmber, 0.35f);
  c.FillRect(0, 400, 639, 401, kAmber, 0.9f);
  // The strip of title, page number and buttons.
  c.VerticalGradient(0, 402, 639, 479, Hex(0x0e1430), Hex(0x1a1446));
  c.RoundRect(24, 406, 436, 427, 5, Hex(0x1f2850));
  c.RoundRect(580, 406, 636, 427, 5, Hex(0x1f2850));
  c.RoundRect(18, 432, 517, 451, 5, kInk);
  for (const Button& b : kButtons) ButtonFace(c, bold, b, lit);
  // The corner frames go inside this box: their crop covers columns 524 to 617 and rows 437 to
  // 468, within the inner panel of 522 to 619 by 434 to 470.
  c.RoundRect(521, 433, 620, 471, 6, Hex(0x1f2850));
  c.RoundRect(522, 434, 619, 470, 5, kInk);
  sans.Draw(c, 24, 466, "F1-F4 music  F5 silence  arrows turn pages  right click goes back", 9,
            kMuted);
  return c;
}

// The corner animation: an orb with a tilting ring and a light passing over "credits".
Canvas Frame(const Canvas& screen, const ArtFonts& fonts, int k) {
  // Starting from the screen's own pixels lets a frame be stored without alpha and still blend
  // into the box.
  Canvas f = screen.Crop(524, 437, 94, 32);
  TextPainter bold(fonts.sansBold);
  // Dividing by 15 rather than 14 makes frame 15 equal to frame 0, so the loop closes without a
  // repeated picture.
  float phase = k / 15.0f * 6.2831853f;
  f.Sphere(16, 16, 10, Hsv(0.08f + 0.04f * std::sin(phase), 0.8f, 1.0f));
  for (int i = 0; i < 48; ++i) {
    float t = i / 48.0f * 6.2831853f;
    float x = 16 + 14 * std::cos(t),
          y = 16 + 5 * std::sin(t) * std::cos(phase) + 3 * std::cos(t) * std::sin(phase);
    // Leaves out ring points on the far side that fall within the orb's radius. In frame 0 the
    // point at three quarters of a turn lies at (16, 11), 5 pixels from the centre, and is hidden.
    bool behind = std::sin(t) * std::cos(phase) < 0 && std::hypot(x - 16, y - 16) < 10;
    if (!behind) f.Disc(x, y, 0.9f, Hex(0xffd888), 0.9f);
  }
  // Two whole turns per cycle, so the small light is also back at its start when the frames
  // repeat.
  float moonT = phase * 2;
  f.Disc(16 + 14 * std::cos(moonT), 16 + 5 * std::sin(moonT), 1.8f, kCream);
  // The word is drawn on an empty canvas first, so that its alpha can serve as a mask for the
  // moving light.
  Canvas text(94, 32, {}, 0);
  bold.Draw(text, 32, 20, "credits", 12, kCream);
  // On row 16 the light's centre goes from x = 22 in frame 0 to x = 134 in frame 14, and its glow
  // ends 7 pixels away. It thus starts left of the word and has left the picture before the cycle
  // restarts.
  float sweep = -10 + k * 8.0f;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 94; ++x) {
      float a = text.Alpha(x, y);
      if (a <= 0) continue;
      float glow = std::max(0.0f, 1 - std::fabs(x - 32 - sweep + (y - 16) * 0.5f) / 7);
      f.Blend(x, y, Lerp(kCream, kAmber, glow), a);
    }
  return f;
}

Canvas Pointer(int kind) {
  Canvas p(20, 22, {}, 0);
  std::vector<std::pair<float, float>> arrow = {{0, 0},     {0, 16},       {4, 12.5f},    {7, 19},
                                                {9.5f, 18}, {6.5f, 11.5f}, {11.5f, 11.5f}};
  // A dark outline one pixel around the white arrow.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      std::vector<std::pair<float, float>> moved;
      for (auto [x, y] : arrow) moved.push_back({x + dx + 0.5f, y + dy + 0.5f});
      p.Polygon(moved, Hex(0x080808));
    }
  // Goes on after the nine dark copies, which would otherwise cover the white.
  std::vector<std::pair<float, float>> inner;
  for (auto [x, y] : arrow) inner.push_back({x + 0.5f, y + 0.5f});
  p.Polygon(inner, Hex(0xffffff));
  if (kind != 0) {
    // Kind 1 points its triangle left and kind 2 right; kind 0 has none.
    bool left = kind == 1;
    std::vector<std::pair<float, float>> tri =
        left ? std::vector<std::pair<float, float>>{{11, 16}, {19, 11}, {19, 21}}
             : std::vector<std::pair<float, float>>{{19, 16}, {11, 11}, {11, 21}};
    p.Polygon(tri, Hex(0x201000));
    std::vector<std::pair<float, float>> small;
    // Shrinks the triangle to 0.7 about (15, 16), which leaves a dark rim: the left-pointing tip
    // moves from x = 11 to 12.2.
    for (auto [x, y] : tri) small.push_back({15 + (x - 15) * 0.7f, 16 + (y - 16) * 0.7f});
    p.Polygon(small, kAmber);
  }
  return p;
}
}  // namespace

void MakeMainScreen(const ArtFonts& fonts, Pictures* out) {
  Canvas screen = Screen(fonts, false);
  Canvas lit = Screen(fonts, true);
  out->push_back({"bgrnd.btm", screen.Png(false)});
  for (const Button& b : kButtons)
    out->push_back({b.name, lit.Crop(b.hx, kFaceTop, b.hw, kFaceBottom - kFaceTop + 1).Png(false)});
  out->push_back({"k_normal.btm", Pointer(0).Png(true)});
  out->push_back({"k_left.btm", Pointer(1).Png(true)});
  out->push_back({"k_right.btm", Pointer(2).Png(true)});
  for (int k = 0; k < 15; ++k) {
    char name[16];
    // Frames count from 0 but entry names from 1, with two digits: a01.btm to a15.btm.
    std::snprintf(name, sizeof name, "a%02d.btm", k + 1);
    out->push_back({name, Frame(screen, fonts, k).Png(false)});
  }
}
