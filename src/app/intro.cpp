/*
 * Runs the opening show and the closing picture by placing sprites and polling the machine between
 * redraws. RunIntro starts the song, loads the covers, then walks kTimeline, with WaitForRow
 * feeding the music's state to one clock shared by the waits. Once a wait reports a closed window,
 * later waits are skipped, but the sprites are still made, moved and deleted. IntroSongProblem
 * tests a song's pattern lengths against the same timeline and last wait.
 */
#include "app/intro.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/intro_rows.h"
#include "app/music.h"
#include "input/mouse.h"
#include "platform/machine.h"
#include "resource/resource.h"
#include "video/btm.h"
#include "video/video.h"

// The order matters: a CoverStep's cover field is an index into this table.
const char* const kCoverNames[kCovers] = {"cov00.btm", "cov01.btm", "cov02.btm", "cov03.btm",
                                          "cov04.btm", "cov05.btm", "cov06.btm", "cov07.btm",
                                          "cov08.btm", "cov09.btm"};

namespace {

// Waits on the intro's row clock; false when the window was closed meanwhile.
bool WaitForRow(Machine& pc, IntroRowClock& clock, const IntroWait& wait) {
  clock.Begin(wait);
  // The row is tested before the window, so a row that has come counts as reached even with a
  // close pending.
  while (!clock.Reached(pc.Milliseconds(), MusicPlaying(), MusicPosition())) {
    if (pc.CloseRequested()) return false;
    pc.Idle();
  }
  return true;
}

// The rows of the intro song's patterns, read from the entry itself.
std::vector<int> IntroSongOrderRows(CResource& resources) {
  uint32_t size = 0;
  const uint8_t* song = resources.Load(kIntroSong, &size);
  std::vector<int> rows = XmOrderRows(song, size);
  // The entry can go now: the row counts are in the vector.
  resources.Release(kIntroSong);
  return rows;
}

// Exact, because this wait normally begins with the song at row 52 or later of its first pattern,
// where "row 3 or later" would be met at once.
constexpr IntroWait kLastWait = {3, true};

}  // namespace

// Each step waits for its row or a later one in the song's first pattern; after the slide the
// intro waits for row 3 of the next.
const CoverStep kTimeline[kCoverSteps] = {
    {23, 1, 200, 286}, {25, 2, -1, 0},    {27, 3, -1, 0},    {28, 4, -1, 0},    {35, 5, 190, 70},
    {38, 6, 300, 7},   {40, 7, 450, 260}, {43, 8, 280, 270}, {52, 9, 640, 390},
};

std::string IntroSongProblem(const uint8_t* song, size_t size) {
  std::vector<int> orders = XmOrderRows(song, size);
  if (orders.empty()) return "";  // not an XM song: said elsewhere
  int highest = 0;
  for (const CoverStep& step : kTimeline) highest = std::max(highest, step.row);
  auto rows = [&](size_t order) { return order < orders.size() ? orders[order] : -1; };
  // Rows count from 0, so the highest awaited row, 52, needs a pattern of at least 53 rows. An
  // order naming no pattern gives -1 and fails here too.
  if (rows(0) <= highest)
    return rows(0) < 0 ? "its first order plays no pattern, so the intro follows a stand-in clock"
                       : "its first pattern has " + std::to_string(rows(0)) +
                             " rows, short of row " + std::to_string(highest) +
                             " the intro waits for, so the intro follows a stand-in clock";
  if (orders.size() > 1 && rows(1) <= kLastWait.row)
    return "its second pattern has no row " + std::to_string(kLastWait.row) +
           ", so the intro's last wait follows a stand-in clock";
  return "";
}

const unsigned char* LoadPicture(CResource& resources, const char* name) {
  uint32_t size = 0;
  uint8_t* picture = resources.Load(name, &size);
  if (!BtmFits(picture, size)) resources.FailEntry(name);
  return picture;
}

void RunIntro(Machine& pc, CResource& resources, CVideo& video) {
  // Unsigned subtraction keeps the elapsed time right when the counter wraps: from 0xFFFFFFF0 to
  // 0x20 is 48 ms.
  uint32_t start = pc.Milliseconds();
  while (pc.Milliseconds() - start < 50) pc.Idle();

  PlayMusic(kIntroSong, resources);
  const uint8_t* covers[kCovers];
  for (int i = 0; i < kCovers; ++i) covers[i] = LoadPicture(resources, kCoverNames[i]);

  // Sprite ids: 0 the background, 1 the cov01-cov04 sprite, 2-6 cov05-cov09.
  int32_t ids[7] = {};
  ids[0] = video.CreateCentredSprite(covers[0], SPRITE_VISIBLE);
  video.UpdateScreen();

  IntroRowClock clock(IntroSongOrderRows(resources), MusicPlaying(), pc.Milliseconds());
  bool open = true;
  int next = 1;
  for (const CoverStep& step : kTimeline) {
    if (open) open = WaitForRow(pc, clock, IntroWait{step.row, false});
    if (step.x < 0) {
      // Starting from the sprite's current state keeps its place and flags; the timeline's first
      // step must have created it.
      SpriteState state = video.GetSprite(ids[1]);
      state.picture = covers[step.cover];
      video.SetSprite(ids[1], state);
    } else {
      // Covers 1, 5, 6, 7, 8 and 9 come through here in turn and fill ids[1] to ids[6], so the
      // slide below finds cov09 in ids[6].
      ids[next++] = video.CreateSprite(covers[step.cover], Point{step.x, step.y}, 5,
                                       SPRITE_VISIBLE | SPRITE_KEYED);
    }
    video.UpdateScreen();
  }
  for (int i = 0; i < kSlideSteps; ++i) {
    // Fourteen moves of 2 pixels bring cov09 from x 640 to 612.
    video.MoveSpriteBy(ids[6], Point{-kSlideStepPx, 0});
    video.UpdateScreen();
  }
  if (open) WaitForRow(pc, clock, kLastWait);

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
