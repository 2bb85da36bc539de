#include "app/music.h"

#include <cstring>

#include "app/random.h"
#include "base/names.h"
#include "platform/ims.h"
#include "platform/machine.h"
#include "resource/resource.h"

namespace {

// The DOS program had exactly one module object and one CurrentSong for the whole run.
char g_currentSong[kNameFieldBytes] = "silence";
// Whether the last request got as far as playing (the intro needs a moving position).
bool g_playing = false;

ImsModule& Module() {
  static ImsModule module;
  return module;
}

}  // namespace

void PlayMusic(const char* name, CResource& resources) {
  // Stop and free even when the last request failed to load: both are harmless then.
  if (std::strcmp(g_currentSong, kSilence) != 0) {
    ImsStop();
    ImsFreeModule(Module());
  }
  g_playing = false;
  std::strncpy(g_currentSong, name, kNameLength);
  g_currentSong[kNameLength] = '\0';
  if (std::strcmp(name, kSilence) == 0) return;

  uint32_t size = 0;
  uint8_t* bytes = resources.Load(name, &size);
  // The memory file spans the entry's true length rather than a fixed window, so a damaged
  // song can never make the loader read past the entry.
  mbinfile file;
  file.Open(bytes, size);
  // DOS: a song that does not load keeps its cache reference for the rest of the run.
  if (ImsLoadModule(Module(), file) != 0) return;
  file.Close();
  resources.Release(name);

  if (!ImsLoadSamples(Module())) return;
  if (!ImsPlay(Module())) return;
  ImsSetLooping(1);
  g_playing = true;
}

const char* CurrentSong() {
  return g_currentSong;
}

uint32_t MusicPosition() {
  return ImsGetPosition();
}

void ChooseFirstSong(Machine& pc, ProgramRandom& rng, CResource& resources, int32_t* songIndex) {
  // DOS: one draw per millisecond since the start, so the first song depends on how long
  // the start-up took.
  const uint32_t n = pc.Milliseconds();
  int last = 0;
  for (uint32_t i = 0; i < n; ++i) last = rng.Draw();
  *songIndex = last % 4;
  PlayMusic(kSongTable[static_cast<size_t>(*songIndex)], resources);
}

bool MusicPlaying() {
  return g_playing;
}

bool MusicModuleLoaded() {
  return Module().Loaded();
}

void ResetMusic() {
  ImsStop();
  ImsFreeModule(Module());
  std::strcpy(g_currentSong, kSilence);
  g_playing = false;
}
