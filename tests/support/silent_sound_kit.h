// The sound kit as a test, a benchmark or a fuzz target starts it to play songs unheard:
// its defaults, on the silent device, following `pc`'s clock. False when it does not start.
#pragma once

#include "platform/machine.h"

bool StartSilentSoundKit(Machine& pc);
