#include "app/viewer.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/intro.h"
#include "app/main_screen.h"
#include "app/main_sprites.h"
#include "app/music.h"
#include "app/reader_entries.h"
#include "app/viewer_state.h"
#include "platform/machine.h"
#include "platform/reload_signal.h"
#include "video/btm.h"

// Indexed by FixedPicture, so the order must match that enum: kPicHelp is 4 and picks "help.btm".
const char* const kFixedPictureNames[kFixedPictureCount] = {
    "bgrnd.btm", "k_normal.btm", "k_left.btm", "k_right.btm", "help.btm",
    "msx.btm",   "menu.btm",     "back.btm",   "anim.btm",    "exit.btm"};

const char* const kFrameNames[kAnimationFrames] = {
    "a01.btm", "a02.btm", "a03.btm", "a04.btm", "a05.btm", "a06.btm", "a07.btm", "a08.btm",
    "a09.btm", "a10.btm", "a11.btm", "a12.btm", "a13.btm", "a14.btm", "a15.btm"};

// Each row gives sprite, picture, x, y, layer and flags. The rows follow MainSprite after the
// background, and the shutdown loop relies on that order being the order of creation. The six
// highlights have flags 0, so they start without SPRITE_VISIBLE.
const SpritePlacement kMainSprites[kMainSpritePlacements] = {
    {kSprPointer, kPicPointerNormal, 320, 240, 10, SPRITE_VISIBLE | SPRITE_KEYED},
    {kSprPage, kPageCanvas, 0, 80, 5, SPRITE_VISIBLE | SPRITE_KEYED},
    {kSprTitle, kTitleCanvas, 30, 410, 5, SPRITE_VISIBLE | SPRITE_KEYED},
    {kSprPageNumber, kPageNumberCanvas, 588, 410, 5, SPRITE_VISIBLE | SPRITE_KEYED},
    {kSprHelpHighlight, kPicHelp, 23, 436, 5, 0},
    {kSprMusicHighlight, kPicMusic, 102, 436, 5, 0},
    {kSprMenuHighlight, kPicMenu, 181, 436, 5, 0},
    {kSprBackHighlight, kPicBack, 260, 436, 5, 0},
    {kSprAnimHighlight, kPicAnim, 344, 436, 5, 0},
    {kSprExitHighlight, kPicExit, 428, 436, 5, 0},
    {kSprCornerAnimation, kFrame0, 524, 437, 5, SPRITE_VISIBLE},
};

namespace {

// Canvases and the first animation frame have their own cases; any other value indexes
// fixedPictures directly, so it must be a FixedPicture below kFixedPictureCount.
const uint8_t* PictureFor(ViewerState& s, int picture) {
  switch (picture) {
    case kPageCanvas:
      return s.docView.PageCanvas();
    case kTitleCanvas:
      return s.docView.TitleCanvas();
    case kPageNumberCanvas:
      return s.docView.PageNumberCanvas();
    case kFrame0:
      return s.animationFrames[0];
    default:
      return s.fixedPictures[picture];
  }
}

}  // namespace

void LoadMainScreenPictures(ViewerState& s) {
  for (int i = 0; i < kFixedPictureCount; ++i)
    s.fixedPictures[i] = LoadPicture(s.resources, kFixedPictureNames[i]);
  for (int i = 0; i < kAnimationFrames; ++i)
    s.animationFrames[i] = LoadPicture(s.resources, kFrameNames[i]);
  uint32_t size = 0;
  // LoadPicture hands back only a pointer, so the entry is loaded once more for its byte size,
  // which BackgroundFits needs; the Release pairs with this second Load.
  const uint8_t* background = s.resources.Load(kFixedPictureNames[kPicBackground], &size);
  s.resources.Release(kFixedPictureNames[kPicBackground]);
  if (!BackgroundFits(background, size)) s.resources.FailEntry(kFixedPictureNames[kPicBackground]);
}

void ReleaseMainScreenPictures(ViewerState& s) {
  for (int i = 0; i < kFixedPictureCount; ++i) {
    if (s.fixedPictures[i]) s.resources.Release(kFixedPictureNames[i]);
    s.fixedPictures[i] = nullptr;
  }
  for (int i = 0; i < kAnimationFrames; ++i) {
    if (s.animationFrames[i]) s.resources.Release(kFrameNames[i]);
    s.animationFrames[i] = nullptr;
  }
}

void CreateMainScreen(ViewerState& s) {
  const uint8_t* background = s.fixedPictures[kPicBackground];
  // The background is centred instead of placed by coordinates, so it is created here and has no
  // row in kMainSprites.
  s.sprites[kSprBackground] = s.video.CreateCentredSprite(background, SPRITE_VISIBLE);
  // The lens draws straight into the background picture's own pixels.
  s.glass.Init(s.resources, const_cast<uint16_t*>(BtmPixels(background)));
  for (const SpritePlacement& p : kMainSprites) {
    s.scratchPoint = Point{p.x, p.y};
    s.sprites[p.sprite] =
        s.video.CreateSprite(PictureFor(s, p.picture), s.scratchPoint, p.layer, p.flags);
  }
  s.docView.Open(kFirstDocument, 1, 0);
}

namespace {

bool EntryThere(CResource& resources, const std::string& name) {
  if (!IsPlainResourceName(name.c_str())) return false;
  int size = 0;
  uint8_t* bytes = resources.ReadFromArchive(name.c_str(), &size);
  if (!bytes) bytes = resources.ReadLooseFile(name.c_str(), &size);
  delete[] bytes;
  return bytes != nullptr;
}

// The remembered place and the history behind it, each document checked first, so that a
// settings file edited by hand cannot name one that would end the run when it is opened.
void OpenAt(ViewerState& s, const ResumePlace& place) {
  if (!EntryThere(s.resources, place.document)) return;
  for (const auto& [name, page] : place.history)
    if (EntryThere(s.resources, name)) s.docView.PushHistory(name.c_str(), page);
  s.docView.Open(place.document.c_str(), place.page, 0);
  if (s.docView.CurrentPage() > s.docView.PageCount()) s.docView.Open(place.document.c_str(), 1, 0);
}

ResumePlace PlaceNow(const ViewerState& s) {
  ResumePlace place;
  place.document = s.docView.DocumentName();
  place.page = s.docView.CurrentPage();
  for (const HistoryEntry* e = s.docView.HistoryOldest(); e; e = e->newer)
    place.history.emplace_back(std::string(e->name, strnlen(e->name, kNameLength)), e->page);
  return place;
}

// Steps a run added for a fatal exit are taken back when the run ends in order.
class EmergencyScope {
 public:
  explicit EmergencyScope(Machine& pc) : pc_(pc), mark_(pc.EmergencySteps()) {}
  ~EmergencyScope() { pc_.DropEmergencySteps(mark_); }

 private:
  Machine& pc_;
  size_t mark_;
};

void PrintClosingText(ViewerState& s) {
  uint32_t size = 0;
  const uint8_t* text = s.resources.Load(kClosingTextName, &size);
  // The text ends at its first zero byte or at the entry's size, whichever comes first, so an
  // entry without a terminator is not read past its end.
  uint32_t n = 0;
  while (n < size && text[n] != 0) ++n;
  s.pc.Con().Write(reinterpret_cast<const char*>(text), n);
}

// What the fatal handler throws when a fault must end only the run: unwound to RunViewer,
// which takes the run down.
struct MagazineFault {
  RunFault fault;
};

constexpr char kImsInitError[] = "IMS initialization error.";

// Start-up step 3 to the shutdown, on the run-long state RunViewer made.
int RunMagazine(ViewerState& s, const SoundOptions& sound, const ReadingPlaces& places,
                RunFault* fault) {
  Machine& pc = s.pc;
  // 3. Sound.
  ImsFillDefaults(&s.soundSetup);
  if (sound.setup) s.soundSetup = *sound.setup;
  ImsOptions ims;
  ims.machine = &pc;
  ims.headless = sound.headless;
  ims.noAudio = sound.noAudio;
  ims.interactive = sound.interactive;
  ims.outputs = sound.outputs;
  ims.device = sound.device;
  ims.deviceChosen = sound.deviceChosen;
  ImsInitStatus soundStatus = ImsInitStatus::kDeviceFailed;
  if (!ImsInit(&s.soundSetup, ims, &soundStatus)) {
    // Leaving the set-up screen is a choice, not a failure: nothing to report.
    if (soundStatus == ImsInitStatus::kUserQuit) return 0;
    pc.Con().Write(std::string(kImsInitError) + "\n");
    if (fault) fault->line = kImsInitError;
    return 1;
  }
  if (ImsSetupScreenShown() && sound.rememberSetup)
    sound.rememberSetup(s.soundSetup, ImsDeviceSetting());
  pc.AddEmergencyShutdown([] { ImsClose(); });

  // 4. The archive, else the data folder.
  if (!s.resources.Open(kArchiveName)) s.resources.Open(nullptr);

  // 5. The mouse.
  if (!s.mouse.Init()) {
    s.resources.Close();
    ImsClose();
    s.video.Close();
    return 1;
  }

  // 6. The display. A failure ends the run as a missing mouse does.
  if (!s.video.Init()) {
    s.resources.Close();
    ImsClose();
    s.video.Close();
    return 1;
  }
  pc.AddEmergencyShutdown([&s] { s.video.Close(); });

  // 7-9.
  s.mouse.Reinit();
  s.docView.LoadFonts(s.resources);
  if (s.introOn == 1) {
    RunIntro(pc, s.resources, s.video);
    // The intro reads neither the keys nor the mouse; what was typed or tapped during it
    // must not act on the main screen.
    s.pc.Keys().Clear();
    s.mouse.DiscardPresses();
  }

  // 10-14.
  LoadMainScreenPictures(s);
  CreateMainScreen(s);
  if (places.openAt) OpenAt(s, *places.openAt);
  if (places.offered) {
    s.continueReading = [&s, place = *places.offered] {
      const bool atStart = s.docView.HistoryCount() == 0 && s.docView.CurrentPage() == 1 &&
                           ResourceNamesMatch(s.docView.DocumentName(), kFirstDocument);
      if (!atStart) return false;
      OpenAt(s, place);
      return true;
    };
  }

  // 15-16.
  ChooseFirstSong(pc, s.random, s.resources, &s.songIndex);
  s.quit = 0;
  s.exitCountdown = 0;
  s.highlight = kNoHighlight;
  s.animStep = 0;
  s.animHold = 0;
  RunMainLoop(s);
  if (places.leftAt) places.leftAt(PlaceNow(s));

  // Shutdown.
  // In the order of creation, which is the order of MainSprite.
  for (int32_t id : s.sprites) s.video.DeleteSprite(id);
  // Nothing draws the main screen's pictures or the lens any more: they leave before the
  // end picture comes, which then takes their room instead of adding to the run's peak.
  ReleaseMainScreenPictures(s);
  s.glass.Close();
  ShowEndCover(pc, s.resources, s.video, s.mouse);
  PlayMusic("silence", s.resources);
  ImsClose();
  s.video.Close();
  s.docView.ReleaseFonts();
  s.mouse.Close();
  PrintClosingText(s);
  s.resources.Close();
  return 0;
}

// A run ended by a fault, taken down as its end does but for what a user would wait
// through (the end picture, the closing text): the sound, the window's picture and the
// virtual PC's devices are as the next run expects them, and nothing of the cache is left.
// Each step is harmless when its part was never started or is down already.
void TakeDown(ViewerState& s) {
  PlayMusic("silence", s.resources);
  ImsClose();
  s.glass.Close();
  s.video.Close();
  s.docView.ReleaseFonts();
  s.mouse.Close();
  s.resources.Close();
}

}  // namespace

int RunViewer(Machine& pc, const CommandLine& options, const SoundOptions& sound,
              const ReadingPlaces& places, RunFault* fault) {
  // 2. The run-long state; the document view allocates its three pictures here.
  auto state = std::make_unique<ViewerState>(pc);
  EmergencyScope emergencyScope(pc);
  ViewerState& s = *state;
  s.introOn = options.introOn;
  s.animOn = options.animOn;
  s.preview = options.preview;
  if (s.preview) ListenForReload();
  s.resources.SetFolder(options.dir);
  // A shelf's run: the process goes on after it, and the run's pictures must not.
  s.resources.SetFreesHeldBlocks(fault != nullptr);
  s.resources.SetFatalHandler([&pc, fault](const char* name, const char* why) {
    std::string line = std::string("vkmag: entry \"") + name + "\" " + why;
    if (fault) throw MagazineFault{RunFault{line, name}};
    pc.Terminate(1, line.c_str());
  });
  if (!fault) return RunMagazine(s, sound, places, nullptr);
  try {
    return RunMagazine(s, sound, places, fault);
  } catch (const MagazineFault& ended) {
    TakeDown(s);
    std::fflush(stdout);
    pc.Con().Error(ended.fault.line);
    *fault = ended.fault;
    return 1;
  }
}
