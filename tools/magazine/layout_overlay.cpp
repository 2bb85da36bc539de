#include "magazine/layout_overlay.h"

#include "magazine/label_font.h"
#include "pages/docview.h"

namespace {
const Rgb kGrid{70, 200, 220}, kArea{70, 200, 220}, kPicture{255, 190, 74}, kLink{255, 80, 200},
    kLabelGround{8, 8, 16};

// A line of every other pixel, so what is under it still shows.
void Dotted(RgbaImage& image, int x0, int x1, int y, Rgb c) {
  for (int x = x0; x <= x1; x += 2) Fill(image, x, y, x, y, c);
}

// A label on a dark strip, kept inside the screen.
void Label(RgbaImage& image, const Labeller& l, int x, int y, const std::string& text, Rgb c) {
  int w = l.Width(text) + 2;
  x = std::clamp(x, 0, std::max(0, image.width - w));
  y = std::clamp(y, 0, image.height - 11);
  Fill(image, x, y, x + w - 1, y + 10, kLabelGround, 255);
  l.Draw(image, x + 1, y - 1, text, c);
}

void TextArea(RgbaImage& image, const Labeller& l) {
  const int top = kPageTop, bottom = kPageTop + kPageCanvasHeight - 1;
  Frame(image, 0, top, kPageCanvasWidth - 1, bottom, kArea);
  for (int line = 0; line * kLineHeight + kPenStartRow + kLineHeight <= kPageCanvasHeight; ++line) {
    int y = top + kPenStartRow + line * kLineHeight;
    Dotted(image, kPenStartX, kPageCanvasWidth - 1, y, kGrid);
    l.Draw(image, kPenStartX - 4 - l.Width(std::to_string(line + 1)), y, std::to_string(line + 1),
           kGrid);
  }
  for (int y = top + kPenStartRow; y < bottom; y += 2)
    Fill(image, kPenStartX, y, kPenStartX, y, kGrid);
}
}  // namespace

bool DrawLayoutOverlay(const RenderedScreen& screen, bool page, RgbaImage* image,
                       std::string* error) {
  Labeller l;
  if (!l.Open(error)) return false;
  if (page) TextArea(*image, l);
  for (const ScreenPicture& p : screen.pictures) {
    Frame(*image, p.x, p.y, p.x + p.width - 1, p.y + p.height - 1, kPicture);
    Label(*image, l, p.x + 1, p.y + 1,
          p.name + " " + std::to_string(p.width) + "x" + std::to_string(p.height) +
              (p.keyed ? " keyed" : ""),
          kPicture);
  }
  for (const ScreenLink& k : screen.links) {
    // The rectangle as the hit test sees it, which leaves out its edges.
    int top = k.top, bottom = k.bottom;
    Frame(*image, k.left, top, k.right, bottom, kLink);
    std::string to = k.page == 0 ? (k.name == "silence" ? "stops the music" : "plays " + k.name)
                                 : k.name + " page " + std::to_string(k.page);
    // Beside the link, on its own line, so the lines below stay readable.
    Label(*image, l, k.right + 2, top + 1, "-> " + to, kLink);
  }
  return true;
}
