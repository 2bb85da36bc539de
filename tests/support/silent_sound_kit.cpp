/*
 * Takes the default setup and changes only the clock source and the headless flag.
 */
#include "silent_sound_kit.h"

#include "platform/ims.h"

bool StartSilentSoundKit(Machine& pc) {
  SoundSetup setup;
  ImsFillDefaults(&setup);
  ImsOptions options;
  options.machine = &pc;
  options.headless = true;
  ImsInitStatus status;
  return ImsInit(&setup, options, &status) != 0;
}
