#include "app/intro.h"

#include <cstdint>

#include "app/music.h"
#include "input/mouse.h"
#include "platform/machine.h"
#include "resource/resource.h"
#include "video/btm.h"
#include "video/video.h"

const char* const kCoverNames[kCovers] = {"cov00.btm", "cov01.btm", "cov02.btm", "cov03.btm",
                                          "cov04.btm", "cov05.btm", "cov06.btm", "cov07.btm",
                                          "cov08.btm", "cov09.btm"};

namespace {

// When "intro.xm" cannot play, the waits follow a clock that runs at the song's default
// pace (6 ticks a row at 125 BPM: 120 ms a row, 64 rows a pattern), so the cover still
// builds and the intro ends instead of waiting forever.
class RowClock {
 public:
  RowClock(Machine& pc, bool songPlays)
      : pc_(pc), songPlays_(songPlays), startMs_(pc.Milliseconds()) {}
  int Row() {
    if (songPlays_) return static_cast<int>((MusicPosition() >> 8) & 0xFF);
    uint32_t rows = (pc_.Milliseconds() - startMs_) / 120;
    return static_cast<int>(rows % 64);
  }
  // Waits until `done(row)`; false when the window was closed meanwhile.
  template <typename Done>
  bool WaitFor(Done done) {
    while (!done(Row())) {
      if (pc_.CloseRequested()) return false;
      pc_.Idle();
    }
    return true;
  }

 private:
  Machine& pc_;
  bool songPlays_;
  uint32_t startMs_;
};

struct CoverStep {
  int row;
  int cover;  // the picture to show
  int x, y;   // where a new sprite goes; x < 0 = switch the first cover sprite's picture
};
const CoverStep kTimeline[] = {
    {23, 1, 200, 286}, {25, 2, -1, 0},    {27, 3, -1, 0},    {28, 4, -1, 0},    {35, 5, 190, 70},
    {38, 6, 300, 7},   {40, 7, 450, 260}, {43, 8, 280, 270}, {52, 9, 640, 390},
};

}  // namespace

const unsigned char* LoadPicture(CResource& resources, const char* name) {
  uint32_t size = 0;
  uint8_t* picture = resources.Load(name, &size);
  if (!BtmFits(picture, size)) resources.FailEntry(name);
  return picture;
}

void RunIntro(Machine& pc, CResource& resources, CVideo& video) {
  uint32_t start = pc.Milliseconds();
  while (pc.Milliseconds() - start < 50) pc.Idle();

  PlayMusic(kIntroSong, resources);
  const uint8_t* covers[kCovers];
  for (int i = 0; i < kCovers; ++i) covers[i] = LoadPicture(resources, kCoverNames[i]);

  // Sprite ids: 0 the background, 1 the cov01-cov04 sprite, 2-6 cov05-cov09.
  int32_t ids[7] = {};
  ids[0] = video.CreateCentredSprite(covers[0], SPRITE_VISIBLE);
  video.UpdateScreen();

  RowClock clock(pc, MusicPlaying());
  bool open = true;
  int next = 1;
  for (const CoverStep& step : kTimeline) {
    if (open) open = clock.WaitFor([&](int row) { return row >= step.row; });
    if (step.x < 0) {
      SpriteState state = video.GetSprite(ids[1]);
      state.picture = covers[step.cover];
      video.SetSprite(ids[1], state);
    } else {
      ids[next++] = video.CreateSprite(covers[step.cover], Point{step.x, step.y}, 5,
                                       SPRITE_VISIBLE | SPRITE_KEYED);
    }
    video.UpdateScreen();
  }
  for (int i = 0; i < 14; ++i) {
    video.MoveSpriteBy(ids[6], Point{-2, 0});
    video.UpdateScreen();
  }
  if (open) clock.WaitFor([](int row) { return row == 3; });

  for (int32_t id : ids) video.DeleteSprite(id);
  video.UpdateScreen();
  PlayMusic("silence", resources);
}

void ShowEndCover(Machine& pc, CResource& resources, CVideo& video, CMouse& mouse) {
  const uint8_t* picture = LoadPicture(resources, kEndCoverName);
  int32_t id = video.CreateCentredSprite(picture, SPRITE_VISIBLE);
  video.UpdateScreen();
  uint32_t start = pc.Milliseconds();
  // A closed window ends the run at once: no wait for the picture.
  while (!pc.CloseRequested()) {
    mouse.Poll();
    if (pc.Milliseconds() - start >= 6000) break;
    if (pc.Keys().KeyWaiting()) break;
    if (mouse.leftClick == 1) break;
    pc.Idle();
  }
  video.DeleteSprite(id);
}
