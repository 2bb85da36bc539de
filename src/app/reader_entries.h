// Every entry the reader asks for by name of its own accord (not because a document names
// it), each with what it must be, in the order of the run: taken from the tables the
// start-up, the intro, the main screen and the end load them with, so that anything that
// checks a magazine asks for exactly what the reader will.
#pragma once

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

struct ReaderEntry {
  const char* name;
  EntryKind kind;
};

std::vector<ReaderEntry> ReaderEntries();

// The main screen's background: a whole picture at least 640 pixels wide holding the rows
// the lens writes.
bool BackgroundFits(const unsigned char* picture, unsigned long size);
