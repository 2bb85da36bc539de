// What `vkmag-tool build` remembers in OUT/.vkmag-build/ between runs, and how it tells
// that what it remembers is still so.
//
//   state       the state file: what each entry was made from and what it came to, what
//               was written into OUT and whether check found it sound
//   entries/    each entry made, under its lower-case name
//   cuts/       font1..font3: the size each font was made at and the glyphs the cell cuts
//   next/       the magazine being made, checked there before it takes the old one's place
//
// Entries live in a folder of their own, so no entry's name can be the state file's or a
// cut's. Everything read back is doubted: the state file is read only as a regular file of
// bounded size and is dropped whole when any line of it is not as written (a name that is
// not a plain entry name, a hash that is not one); a cached entry is used only when its
// size and hash are the ones remembered; "up to date" is said only when OUT's files have
// the sizes and hashes written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/content_hash.h"

inline constexpr char kBuildFolder[] = ".vkmag-build";
inline constexpr char kBuildStateFile[] = "state";
inline constexpr char kBuildEntriesFolder[] = "entries";
inline constexpr char kBuildCutsFolder[] = "cuts";
inline constexpr char kBuildNextFolder[] = "next";
inline constexpr uint64_t kBuildStateLimitBytes = 4u << 20;

// What an entry was made from, to tell whether it must be made again, and whether a file
// is still what was written: the reader's content fingerprint.
using BuildHasher = ContentHash;

struct FileDigest {
  uint64_t size = 0;
  std::string hash;  // 16 hex digits
  bool operator==(const FileDigest& o) const { return size == o.size && hash == o.hash; }
  bool operator!=(const FileDigest& o) const { return !(*this == o); }
};
FileDigest DigestOf(const std::vector<uint8_t>& bytes);
// `name` inside `folder`, read as a regular file without following a link; false when it
// cannot be.
bool DigestFileInside(const std::string& folder, const std::string& name, FileDigest* digest);

struct BuildState {
  struct Kept {
    std::string source;  // hash of what it was made from
    FileDigest bytes;    // what it came to, as cached
  };
  std::map<std::string, Kept> entries;        // lower-case entry name
  std::map<std::string, Kept> cuts;           // "font1".."font3"
  std::string output;                         // hash of what was written
  bool checked = false;                       // and check found it sound
  bool loose = false;                         // written into OUT/data/, else OUT/vk_nerol.dat
  FileDigest archive;                         // OUT/vk_nerol.dat as written
  std::map<std::string, FileDigest> written;  // loose files written under OUT/data/
};

// False (and `state` empty) when the text is not a state file this build wrote.
bool ParseBuildState(const std::string& text, BuildState* state);
std::string BuildStateText(const BuildState& state);
