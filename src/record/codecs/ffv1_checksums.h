// The checksum FFV1 (version 3) can keep at the end of each slice of a frame, added to a
// frame coded without them.
//
// A frame of FFV1 version 3 is its slices one after another, each ending with its own
// length in 3 bytes (big-endian). With error detection on, each slice goes on with a zero
// status byte and the CRC-32 (IEEE polynomial, initial value 0, not inverted) of the slice
// up to it, little-endian, so a reader checks a slice by its remainder being zero. Adding
// them here gives the same bytes as the encoder does with its own error detection on, and
// lets the encoder's thread go on to its next frame meanwhile.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

// Rewrites `packet` (a frame coded with error detection off) with each slice's status byte
// and checksum, in a new buffer. False, with the packet untouched, when its slices do not
// add up to the packet (not such a frame) or there is no memory.
bool AddSliceChecksums(AVPacket* packet);
