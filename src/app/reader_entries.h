// Every entry the reader asks for by name of its own accord (not because a document names
// it), each with what it must be, in the order of the run: taken from the tables the
// start-up, the intro, the main screen and the end load them with, so that anything that
// checks a magazine asks for exactly what the reader will.
#pragma once

#include <string>
#include <vector>

enum class EntryKind {
  kPicture,      // a BTM picture that holds every pixel its header claims
  kBackground,   // the same, wide and tall enough for the lens to draw into
  kLensSource,   // at least kLensSourceBytes
  kLensMap,      // at least kLensMapBytes
  kSong,         // an XM song (one that cannot play leaves the music silent)
  kGlyphSheet,   // a font's glyph cells
  kWidthTable,   // a font's advances
  kDocument,     // a .vka document
  kClosingText,  // text ended by a zero byte, printed at the end
};

// The size a picture must have for the screen to show it as meant: the full-screen pictures
// are centred on the 640x480 screen, a pressed button's face and the corner's frames are
// drawn over their places in the background, and the lens takes a 640x320 area.
enum class SizeRule {
  kAny,      // drawn wherever its size takes it
  kExact,    // anything else is cut off, or leaves the face beneath showing
  kAtLeast,  // a smaller picture leaves part of the area unpainted
  kAtMost,   // a larger one spills out of its button over its neighbours
};

struct ReaderEntry {
  const char* name;
  EntryKind kind;
  SizeRule rule = SizeRule::kAny;
  int width = 0, height = 0;
};

std::vector<ReaderEntry> ReaderEntries();
// The row of `name` (case ignored), or null for an entry the reader never asks for by itself.
const ReaderEntry* FindReaderEntry(const char* name);
// "" when a picture of w x h suits entry `e`, else why not ("is 800x600; it is centred on the
// 640x480 screen, so it must be 640x480").
std::string PictureSizeProblem(const ReaderEntry& e, int w, int h);

// The main screen's background: a whole picture at least 640 pixels wide holding the rows
// the lens writes.
bool BackgroundFits(const unsigned char* picture, unsigned long size);
