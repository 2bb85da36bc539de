// Every name in a magazine (an archive entry, a picture, a link's target, a song) counts
// 12 characters at most, the length of a DOS "NAME.EXT" file name; the rest is ignored.
#pragma once

#include <cstddef>

inline constexpr size_t kNameLength = 12;
// A name kept with room for its terminator: the documents' picture and link fields, and the
// reader's own copies of a name.
inline constexpr size_t kNameFieldBytes = kNameLength + 1;
