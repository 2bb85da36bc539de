// The sample magazine's five songs: "intro.xm", timed for the cover, and four short loops.
#pragma once

#include "art.h"

bool MakeSongs(Entries* out);
