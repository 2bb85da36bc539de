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

struct RenderedScreen {
  std::vector<uint16_t> pixels;   // 640 x 480 RGB565
  std::vector<ScreenLink> links;  // the link table's used records
  std::string title;              // code page 437
  int pageCount = 0;
};

bool RenderPage(MagazineSource& magazine, const std::string& document, int page,
                RenderedScreen* out, std::string* error);
RgbaImage ScreenImage(const RenderedScreen& screen);
