// Short XM songs for the tests, written with the toolkit's XM writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A looping song of one 16-row pattern; its notes differ with the name.
std::vector<uint8_t> TestLoopSong(const std::string& name);
// Two patterns of 64 rows at the default pace (6 ticks a row, 125 BPM), as the intro needs:
// rows 23 to 52 of the first, then row 3 of the next.
std::vector<uint8_t> TestIntroSong();
