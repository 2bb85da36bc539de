// Everything the reader will ask a magazine for, checked before a reader meets it.
//
// One line per problem: "ENTRY: what is wrong" or "DOC page N: what is wrong". An empty
// result means the reader will find everything it asks for, and sound.
#pragma once

#include <string>
#include <vector>

#include "magazine/magazine_index.h"

std::vector<std::string> CheckMagazine(MagazineIndex& magazine);

// The entry names the shell loads by itself (pictures, frames, covers, songs, fonts, lens
// data, closing text), in the order it loads them.
std::vector<std::string> ShellEntries();
