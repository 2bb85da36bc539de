/*
 * Builds a 640 x 480 picture of one still screen, either a document page or a stage of the intro,
 * along with lists of what lies on it. Both renderers first check the entries they need, then set
 * up a machine, card and video, place sprites and call UpdateScreen once. CopyScreen then takes
 * the pixels before the video is closed. Console output is captured, so a display that fails to
 * start can be explained in `error`.
 */
#include "magazine/page_render.h"

#include <cstring>

#include "app/intro.h"
#include "app/main_sprites.h"
#include "magazine/magazine_check.h"
#include "magazine/magazine_index.h"
#include "pages/docview.h"
#include "platform/machine.h"
#include "platform/vbe_card.h"
#include "video/btm.h"
#include "video/video.h"

namespace {

// A null result tells RenderPage to make no sprite for that row of the table.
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

// Copies row by row because the source rows are as long as the mode is wide, which may differ from
// 640. `pitch` counts pixels, not bytes; each row copied is 640 * 2 = 1280 bytes.
void CopyScreen(CVideo& video, RenderedScreen* out) {
  const DisplayMode& mode = video.Mode();
  int pitch = mode.xRes > 0 ? mode.xRes : kScreenWidth;
  out->pixels.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  const uint16_t* buffer = video.Buffer();
  for (int y = 0; y < kScreenHeight; ++y)
    std::memcpy(&out->pixels[static_cast<size_t>(y) * kScreenWidth],
                buffer + static_cast<size_t>(y) * pitch, kScreenWidth * 2);
}

}  // namespace

// `out` is left untouched on failure, since both failing returns come before the first write to
// it.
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
  // The fonts and document must already be loaded here, as the canvases come from the view.
  for (const SpritePlacement& p : kMainSprites)
    if (const uint8_t* picture = PlacementPicture(p, view, frame))
      video.CreateSprite(picture, Point{p.x, p.y}, p.layer, p.flags);
  video.UpdateScreen();

  CopyScreen(video, out);
  out->links.clear();
  // A record counts as unused only when its rectangle, page and name are all zero. One with page 0
  // and a name is kept; the tour plays such links as songs.
  for (int i = 0; i < kLinkCount; ++i) {
    const LinkRecord& l = view.Links()[i];
    if (l.left == 0 && l.top == 0 && l.right == 0 && l.bottom == 0 && l.page == 0 && l.name[0] == 0)
      continue;
    // The name field may be filled to its last byte with no terminator, so its length is bounded.
    out->links.push_back({l.left, l.top, l.right, l.bottom, l.page,
                          std::string(l.name, strnlen(l.name, kNameFieldBytes))});
  }
  out->pictures.clear();
  const LoadedDocument& d = index.Document(document);
  if (const VkaPage* shown = d.parsed ? d.doc.FindPage(page) : nullptr)
    for (const VkaPicture& pic : shown->pictures) {
      std::vector<uint8_t> b;
      // The entry is read only for its dimensions. One that cannot be read or is under four bytes
      // is left out of the list.
      if (!magazine.Read(pic.name, &b) || b.size() < 4) continue;
      // Rows in the document are shifted to screen rows, while x is already a screen column.
      out->pictures.push_back({pic.name, pic.x, pic.y - kPictureRowOffset + kPageTop,
                               BtmWidth(b.data()), BtmHeight(b.data()), pic.transparent != 0});
    }
  out->title = view.Title() ? view.Title() : "";
  out->pageCount = view.PageCount();
  // The video closes before the pictures and fonts are released, so the sprites never outlast what
  // they were made from.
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

// Replays the timeline up to `cover` without its timing, leaving only the resting positions.
bool RenderIntro(MagazineSource& magazine, int cover, RenderedScreen* out, std::string* error) {
  if (cover < 0 || cover >= kCovers)
    return *error = "the intro's covers are 0 to " + std::to_string(kCovers - 1), false;
  // Every cover shown must be whole, as the reader's loader wants it.
  std::vector<uint8_t> covers[kCovers];
  // Covers after the requested one are not read, so a damaged later cover does not spoil an
  // earlier stage. The vectors are declared before `video` and so outlive it.
  for (int i = 0; i <= cover; ++i) {
    std::string why;
    if (!magazine.Read(kCoverNames[i], &covers[i], &why))
      return *error = std::string(kCoverNames[i]) + ": " + (why.empty() ? "missing" : why), false;
    if (!BtmFits(covers[i].data(), covers[i].size()))
      return *error = std::string(kCoverNames[i]) + ": is damaged", false;
  }
  Machine pc;
  VbeCard card(pc);
  CVideo video(pc);
  std::string printed;
  pc.Con().CaptureTo(&printed);
  if (!video.Init()) return *error = "the display cannot be set up: " + printed, false;
  video.CreateCentredSprite(covers[0].data(), SPRITE_VISIBLE);
  out->pictures.clear();
  int w0 = BtmWidth(covers[0].data()), h0 = BtmHeight(covers[0].data());
  // Repeats the centring for the list: a 600 x 400 cover lies at (20, 40).
  out->pictures.push_back(
      {kCoverNames[0], (kScreenWidth - w0) / 2, (kScreenHeight - h0) / 2, w0, h0, false});
  int32_t first = -1;
  size_t firstPicture = 0;
  for (const CoverStep& step : kTimeline) {
    // Stopping at the first later cover relies on the timeline being in cover order.
    if (step.cover > cover) break;
    const uint8_t* picture = covers[step.cover].data();
    // Only the last cover slides; its whole travel is taken off x at once to give the place where
    // it stops.
    int slide = step.cover == kCovers - 1 ? kSlideSteps * kSlideStepPx : 0;
    ScreenPicture shown{kCoverNames[step.cover], step.x - slide,     step.y,
                        BtmWidth(picture),       BtmHeight(picture), true};
    // A negative x means the step swaps the picture of the first timeline sprite instead of adding
    // one. The position stays, the size is the new picture's, and the list entry is overwritten in
    // place. The table must therefore place a sprite before it swaps one.
    if (step.x < 0) {
      SpriteState state = video.GetSprite(first);
      state.picture = picture;
      video.SetSprite(first, state);
      shown.x = out->pictures[firstPicture].x, shown.y = out->pictures[firstPicture].y;
      out->pictures[firstPicture] = shown;
      continue;
    }
    int32_t id =
        video.CreateSprite(picture, Point{shown.x, shown.y}, 5, SPRITE_VISIBLE | SPRITE_KEYED);
    // The index is taken before the push, so it is 1 here: entry 0 is the centred cover.
    if (first < 0) first = id, firstPicture = out->pictures.size();
    out->pictures.push_back(shown);
  }
  video.UpdateScreen();
  CopyScreen(video, out);
  // Cleared so that a RenderedScreen used earlier for a page keeps none of its links or title.
  out->links.clear();
  out->title.clear();
  out->pageCount = 0;
  video.Close();
  return true;
}
