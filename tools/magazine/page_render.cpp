#include "magazine/page_render.h"

#include <cstring>

#include "app/intro.h"
#include "app/main_sprites.h"
#include "magazine/magazine_check.h"
#include "magazine/magazine_index.h"
#include "pages/docview.h"
#include "platform/machine.h"
#include "platform/vbe_card.h"
#include "video/video.h"

namespace {

const uint8_t* PlacementPicture(const SpritePlacement& p, CDocView& view, const uint8_t* frame0) {
  switch (p.picture) {
    case kPageCanvas:
      return view.PageCanvas();
    case kTitleCanvas:
      return view.TitleCanvas();
    case kPageNumberCanvas:
      return view.PageNumberCanvas();
    case kFrame0:
      return frame0;
    default:
      return nullptr;  // the pointer and the highlights: not part of a still page
  }
}

}  // namespace

bool RenderPage(MagazineSource& magazine, const std::string& document, int page,
                RenderedScreen* out, std::string* error) {
  // Whatever the reader would give up on is found here first and reported as `check`
  // reports it, so nothing below ends the run.
  MagazineIndex index(magazine);
  std::vector<std::string> problems = CheckPageEntries(index, document, page);
  if (!problems.empty()) {
    *error = problems.front();
    for (size_t i = 1; i < problems.size(); ++i) *error += "\n" + problems[i];
    return false;
  }
  CResource& res = magazine.Resources();
  Machine pc;
  VbeCard card(pc);
  CVideo video(pc);
  std::string printed;
  pc.Con().CaptureTo(&printed);
  if (!video.Init()) return *error = "the display cannot be set up: " + printed, false;

  CDocView view;
  view.LoadFonts(res);
  view.Open(document.c_str(), page, 0);
  const char* backgroundName = kFixedPictureNames[kPicBackground];
  const uint8_t* background = LoadPicture(res, backgroundName);
  const uint8_t* frame = LoadPicture(res, kFrameNames[0]);
  // The main screen's sprites from the reader's own table, less the pointer and the
  // highlights, which a still page does not show.
  video.CreateCentredSprite(background, SPRITE_VISIBLE);
  for (const SpritePlacement& p : kMainSprites)
    if (const uint8_t* picture = PlacementPicture(p, view, frame))
      video.CreateSprite(picture, Point{p.x, p.y}, p.layer, p.flags);
  video.UpdateScreen();

  const DisplayMode& mode = video.Mode();
  int pitch = mode.xRes > 0 ? mode.xRes : kScreenWidth;
  out->pixels.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  const uint16_t* buffer = video.Buffer();
  for (int y = 0; y < kScreenHeight; ++y)
    std::memcpy(&out->pixels[static_cast<size_t>(y) * kScreenWidth],
                buffer + static_cast<size_t>(y) * pitch, kScreenWidth * 2);
  out->links.clear();
  for (int i = 0; i < kLinkCount; ++i) {
    const LinkRecord& l = view.Links()[i];
    if (l.left == 0 && l.top == 0 && l.right == 0 && l.bottom == 0 && l.page == 0 && l.name[0] == 0)
      continue;
    out->links.push_back({l.left, l.top, l.right, l.bottom, l.page,
                          std::string(l.name, strnlen(l.name, kNameFieldBytes))});
  }
  out->title = view.Title() ? view.Title() : "";
  out->pageCount = view.PageCount();
  video.Close();
  res.Release(backgroundName);
  res.Release(kFrameNames[0]);
  view.ReleaseFonts();
  // The reader keeps its last document to the end of the run; this view ends here.
  if (view.DocumentName()[0]) res.Release(view.DocumentName());
  return true;
}

RgbaImage ScreenImage(const RenderedScreen& screen) {
  return Rgb565ToImage(screen.pixels.data(), kScreenWidth, kScreenHeight, false);
}
