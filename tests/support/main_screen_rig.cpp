/*
 * Runs the start-up steps in order, stops at the first that fails, and gives back in the
 * destructor what they hold. The magazine has to be open before the fonts load, because they come
 * from its resources.
 */
#include "main_screen_rig.h"

#include "app/main_sprites.h"
#include "app/music.h"
#include "app/viewer.h"
#include "platform/ims.h"
#include "silent_sound_kit.h"

MainScreenRig::MainScreenRig()
    : card(pc, VbeSettings{}), driver(pc, true), state(std::make_unique<ViewerState>(pc)) {}

bool MainScreenRig::Start(const std::string& folder, const char* archive, std::string* failed) {
  ViewerState& s = *state;
  // The comma stores the step's name and yields false, so a check can report and return in one
  // statement.
  auto fail = [&](const char* step) { return *failed = step, false; };
  if (!StartSilentSoundKit(pc)) return fail("the sound kit does not start");
  ResetMusic();
  s.resources.SetFolder(folder);
  if (s.resources.Open(archive) != 1) return fail("the magazine does not open");
  if (s.mouse.Init() != 1) return fail("the mouse does not start");
  if (s.video.Init() != 1) return fail("the display does not start");
  s.mouse.Reinit();
  s.docView.LoadFonts(s.resources);
  LoadMainScreenPictures(s);
  CreateMainScreen(s);
  return true;
}

MainScreenRig::~MainScreenRig() {
  ResetMusic();
  ViewerState& s = *state;
  s.glass.Close();
  s.docView.ReleaseFonts();
  for (const char* name : kFixedPictureNames) s.resources.Release(name);
  for (const char* name : kFrameNames) s.resources.Release(name);
  s.resources.Release(s.docView.DocumentName());
  // Destroys the viewer state here, while the sound kit is still open, instead of after this body.
  state.reset();
  ImsClose();
}
