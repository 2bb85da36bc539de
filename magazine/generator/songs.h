// The sample magazine's five songs: "intro.xm", timed for the cover, and four short loops.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Entry = std::pair<std::string, std::vector<uint8_t>>;
using Entries = std::vector<Entry>;

bool MakeSongs(Entries* out);
