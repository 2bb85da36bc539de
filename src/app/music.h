// Music: the one operation that switches songs, the song the viewer asked for last, the
// playback position the intro follows, and the start-up's draw of the first song.
//
// Failure modes: PlayMusic reports nothing. A song that is not a readable XM, or that the
// device cannot prepare or start, leaves the music silent until the next request; a name
// found nowhere ends the run inside CResource::Load.
#pragma once

#include <array>
#include <cstdint>

class CResource;
class Machine;
class ProgramRandom;

// The songs of the main screen: number 0 to 3, played by F1 to F4.
inline constexpr std::array<const char*, 4> kSongTable = {"morle.xm", "sparin.xm", "dulvaset.xm",
                                                          "tinko.xm"};
// The reserved name that means no song (only this exact lower-case spelling).
inline constexpr char kSilence[] = "silence";

void PlayMusic(const char* name, CResource& resources);
// The name last given to PlayMusic (at most 12 characters); "silence" at the start.
const char* CurrentSong();
// The sound kit's playback position: order x 65536 + row x 256 + tick.
uint32_t MusicPosition();
// Draws the generator as many times as the clock reads milliseconds and plays the song
// the last draw names (song 0 when the clock still reads 0).
void ChooseFirstSong(Machine& pc, ProgramRandom& rng, CResource& resources, int32_t* songIndex);

// True when the song last asked for is playing (it loaded, its samples are ready, it started).
bool MusicPlaying();

// For tests: whether the module object holds a song, and a way back to the run's start
// (stopped, freed, "silence").
bool MusicModuleLoaded();
void ResetMusic();
