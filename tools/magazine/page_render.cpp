#include "magazine/page_render.h"

#include <cstring>

#include "pages/docview.h"
#include "platform/machine.h"
#include "platform/vbe_card.h"
#include "video/video.h"

bool RenderPage(MagazineSource& magazine, const std::string& document, int page,
                RenderedScreen* out, std::string* error) {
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
  uint8_t* background = res.Load("bgrnd.btm");
  uint8_t* frame = res.Load("a01.btm");
  // The main screen's sprites as the start-up creates them, less the pointer and the
  // hidden highlights.
  video.CreateCentredSprite(background, SPRITE_VISIBLE);
  video.CreateSprite(view.PageCanvas(), Point{0, 80}, 5, SPRITE_VISIBLE | SPRITE_KEYED);
  video.CreateSprite(view.TitleCanvas(), Point{30, 410}, 5, SPRITE_VISIBLE | SPRITE_KEYED);
  video.CreateSprite(view.PageNumberCanvas(), Point{588, 410}, 5, SPRITE_VISIBLE | SPRITE_KEYED);
  video.CreateSprite(frame, Point{524, 437}, 5, SPRITE_VISIBLE);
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
    out->links.push_back(
        {l.left, l.top, l.right, l.bottom, l.page, std::string(l.name, strnlen(l.name, 13))});
  }
  out->title = view.Title() ? view.Title() : "";
  out->pageCount = view.PageCount();
  video.Close();
  res.Release("bgrnd.btm");
  res.Release("a01.btm");
  view.ReleaseFonts();
  // The reader keeps its last document to the end of the run; this view ends here.
  if (view.DocumentName()[0]) res.Release(view.DocumentName());
  return true;
}

RgbaImage ScreenImage(const RenderedScreen& screen) {
  return Rgb565ToImage(screen.pixels.data(), kScreenWidth, kScreenHeight, false);
}
