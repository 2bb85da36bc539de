// What the sound kit will make of a song's bytes, judged before a reader plays them: whether
// the file holds every pattern and sample its headers promise (libxmp plays a module cut
// short, with silence where the missing bytes were), and how long it stays silent at first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "" when the XM file holds all its headers, patterns and samples claim, else what is cut
// ("is cut short: sample 1 of instrument 2 needs 52,000 bytes at 1,234 and the file ends at
// 20,000"). Bytes that are not an XM song are not judged here ("").
std::string XmCutShort(const uint8_t* bytes, size_t length);

// The milliseconds from the song's start to the first sound above -60 dBFS, as the kit's
// player renders it, looking at most `limitMs` ahead (limitMs when it is silent all that
// time); -1 when the player cannot read it.
int SongSilentStartMs(const uint8_t* bytes, size_t length, int limitMs);
