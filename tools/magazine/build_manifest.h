// The manifest of a magazine's source folder, "magazine.ini": which file every entry is
// made from, and how. Read with libinih; every value keeps the line it came from, so a
// problem found later (a missing file, a document naming a picture that is not there) is
// reported at the line that caused it.
//
//   [font1] [font2] [font3]   file = TTF/OTF, size = PX, colour = RRGGBB, and optionally
//                             shadow = RRGGBB, matte = RRGGBB, baseline = ROW,
//                             threshold = 0-255, spacing = PX, fit = yes|no
//   [pictures]                ENTRY.btm = PNG [keyed | key-colour RRGGBB]
//                             glass.gry = PNG (320x160; each pixel's grey is the lens's shift)
//   [songs]                   ENTRY.xm = XM
//   [documents]               ENTRY.vka = markup text (docs/markup.md)
//   [text]                    total.txt = UTF-8 text (the closing text)
//   [files]                   ENTRY = any file, stored as it is
//
// Paths are relative to the manifest's folder, and every file is read inside it: a
// symbolic link on the way, a pipe, a device or a folder is refused by name, and so is a
// file larger than its kind may be (SourceLimitBytes). A font file not found there is
// looked for in the system's font folders (/usr/share/fonts and below), by its file name.
//
// Failure modes: ReadManifest returns false when the manifest cannot be read; every fault
// in it is one Problem (file, line, what) in `problems`, and the entries that are sound
// are still listed, so that every fault is reported in one run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/font_builder.h"

// One fault of a magazine's sources, where an author can find it.
struct BuildProblem {
  std::string file;  // relative to the source folder; empty for the magazine as a whole
  int line = 0;      // 1-based; 0 when it is the whole file
  std::string what;
  bool warning = false;  // reported, but the magazine is still made
  int column = 0;        // 1-based, in characters; 0 when it is the whole line
};
std::string FormatProblem(const BuildProblem& p);

enum class SourceKind { kFont, kPicture, kLensMap, kSong, kDocument, kClosingText, kFile };

struct FontSource {
  bool given = false;
  int line = 0;      // the section's line
  int fileLine = 0;  // the line of `file =`
  int sizeLine = 0;
  std::string file;     // as resolved: the path that will be read
  std::string written;  // the path as the manifest wrote it
  bool system = false;  // found in the system's font folders, not the source folder
  FontLook look;
  bool fit = false;
};

struct EntrySource {
  std::string entry;  // the archive name, as written
  SourceKind kind;
  std::string file;     // as resolved
  std::string written;  // the path as the manifest wrote it
  int line = 0;
  bool keyed = false;
  bool keyColour = false;
  uint32_t keyRgb = 0;
};

struct Manifest {
  std::string folder;  // the source folder
  std::string name;    // "magazine.ini"
  std::array<FontSource, 3> fonts;
  std::vector<EntrySource> entries;  // every entry but the fonts, in manifest order
  std::string title;                 // [magazine] title, else the source folder's name (UTF-8)
};

constexpr char kManifestName[] = "magazine.ini";
inline constexpr uint64_t kManifestLimitBytes = 1u << 20;

// The largest source file of each kind a build reads: what the reader takes as one entry,
// a picture's PNG with room for the largest picture stored uncompressed, an outline font.
uint64_t SourceLimitBytes(SourceKind kind);

// The bytes of an entry's or a font's source file, read as above.
bool ReadSource(const Manifest& manifest, const EntrySource& entry, std::vector<uint8_t>* bytes,
                std::string* error);
bool ReadFontSource(const Manifest& manifest, const FontSource& font, std::vector<uint8_t>* bytes,
                    std::string* error);

bool ReadManifest(const std::string& folder, Manifest* manifest,
                  std::vector<BuildProblem>* problems);
// The same for the manifest's text, its files looked for in `folder`.
void ParseManifest(const std::string& folder, const std::string& text, Manifest* manifest,
                   std::vector<BuildProblem>* problems);

// The first file called `name` under the system's font folders; false when there is none.
bool FindSystemFont(const std::string& name, std::string* path);
