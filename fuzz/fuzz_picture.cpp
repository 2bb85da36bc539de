// A BTM picture as the reader uses one: refused unless its entry holds every pixel its
// header claims, then drawn as a sprite (plain and colour-keyed, inside, across and past
// the screen's edges) on a CVideo over the virtual VBE card, and placed on a page.
#include "fuzz_support.h"
#include "pages/docview.h"
#include "platform/machine.h"
#include "platform/vbe_card.h"
#include "robustness/simple_vka.h"
#include "test_magazine.h"
#include "video/btm.h"
#include "video/video.h"

namespace {

const char kPicture[] = "fuzz.btm";
const char kDocument[] = "place.vka";

struct Rig {
  Machine pc;
  VbeCard card{pc, VbeSettings{}};
  CVideo video{pc};
  CResource res;
  Rig() {
    WriteStandardEntries();
    // Inside, across the left and top edges, across the right and bottom, and far outside.
    WriteEntry(kDocument, SimpleVka("Placed", {{1,
                                                "Text",
                                                {{kPicture, 10, 60, 0},
                                                 {kPicture, -7, 20, 1},
                                                 {kPicture, 600, 330, 0},
                                                 {kPicture, 635, 354, 1},
                                                 {kPicture, -70000, 99999, 1}},
                                                {}}}));
    OpenFuzzResources(res);
    video.Init();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Rig& rig = MadeOnce<Rig>();
  WriteEntry(kPicture, data, size);

  ExactBlock picture(data, size);
  if (BtmFits(picture.data(), picture.size())) {
    const Point places[] = {{0, 0}, {-3, -5}, {630, 470}, {-70000, 5}, {200, 100000}};
    int32_t ids[2 * std::size(places)] = {};
    int n = 0;
    for (const Point& p : places) {
      ids[n++] = rig.video.CreateSprite(picture.data(), p, 3, SPRITE_VISIBLE);
      ids[n++] = rig.video.CreateSprite(picture.data(), p, 4, SPRITE_VISIBLE | SPRITE_KEYED);
    }
    rig.video.UpdateScreen();
    rig.video.MoveSpriteBy(ids[0], Point{17, 9});
    rig.video.MoveSprite(ids[1], Point{-1, 479});
    int32_t centred = rig.video.CreateCentredSprite(picture.data(), SPRITE_VISIBLE | SPRITE_KEYED);
    int32_t top = rig.video.CreateCentredTopSprite(picture.data(), SPRITE_VISIBLE);
    rig.video.UpdateScreen();
    for (int i = 0; i < n; ++i) rig.video.DeleteSprite(ids[i]);
    rig.video.DeleteSprite(centred);
    rig.video.DeleteSprite(top);
    rig.video.UpdateScreen();
  }

  {
    CDocView doc;
    doc.LoadFonts(rig.res);
    try {
      doc.Open(kDocument, 1, 0);
    } catch (const FuzzEscape&) {
    }
    doc.ReleaseFonts();
  }
  ReleaseAllExcept(rig.res);
  return 0;
}
