// The main screen as the reader shows a page: the background (the lens not yet drawn, the
// button bar in it), the corner animation's first frame, and the page, title and page-number
// pictures, composed by the reader's own sprite engine on a virtual card with no host.
//
// Failure modes: RenderPage returns false with `error` set when the display cannot be set
// up, or when an entry the page needs is missing or damaged, or the document has no such
// page (one line per problem, as `check` reports them). Pictures load through the reader's
// own loaders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/png_io.h"
#include "magazine/magazine_source.h"

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct ScreenLink {
  int left, top, right, bottom;  // screen coordinates, as the hit test sees them
  int page;
  std::string name;
};

struct ScreenPicture {
  std::string name;
  int x, y, width, height;  // where it lies on the screen
  bool keyed;
};

struct RenderedScreen {
  std::vector<uint16_t> pixels;         // 640 x 480 RGB565
  std::vector<ScreenLink> links;        // the link table's used records
  std::vector<ScreenPicture> pictures;  // the page's pictures
  std::string title;                    // code page 437
  int pageCount = 0;
};

bool RenderPage(MagazineSource& magazine, const std::string& document, int page,
                RenderedScreen* out, std::string* error);
RgbaImage ScreenImage(const RenderedScreen& screen);

// The screen as the intro shows it once cover `cover` (1 to 9; 0 for cov00 alone) has come
// in, after the last one's slide; its covers as the pictures. False with `error` naming a
// cover that is missing or damaged.
bool RenderIntro(MagazineSource& magazine, int cover, RenderedScreen* out, std::string* error);
