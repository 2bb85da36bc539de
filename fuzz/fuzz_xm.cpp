// An XM song through the sound layer as the reader plays one: PlayMusic on the entry,
// then a few seconds of playback on the silent device, the machine's clock moved on by
// hand and the playback position read as the intro reads it.
#include "app/music.h"
#include "fuzz_support.h"
#include "platform/machine.h"
#include "silent_sound_kit.h"

namespace {

const char kSong[] = "fuzz.xm";

struct Rig {
  Machine pc;
  CResource res;
  Rig() {
    OpenFuzzResources(res);
    StartSilentSoundKit(pc);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Rig& rig = MadeOnce<Rig>();
  WriteEntry(kSong, data, size);
  try {
    PlayMusic(kSong, rig.res);
    volatile uint32_t position = 0;
    // Three seconds in steps of a 60 Hz pass and a few long jumps.
    for (int pass = 0; pass < 120; ++pass) {
      rig.pc.AdvanceClock(17);
      position = position ^ MusicPosition();
    }
    rig.pc.AdvanceClock(1000);
    position = position ^ MusicPosition();
    PlayMusic(kSilence, rig.res);
  } catch (const FuzzEscape&) {
    // An empty entry cannot be loaded at all.
  }
  ResetMusic();
  ReleaseAllExcept(rig.res);
  return 0;
}
