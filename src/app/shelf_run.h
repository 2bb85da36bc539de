// A shelf in the reader, and the places the reader remembers.
//
// `vkmag SHELF` opens the shelf screen; a magazine chosen there runs as if named on the
// command line, in the same window; leaving it (the exit button, Esc twice, the end
// picture) comes back to the shelf, while closing the window (or Ctrl+Q) ends the program.
// Covers and page texts are cached under the cache folder by content hash.
#pragma once

#include <string>

#include "app/command_line.h"
#include "app/viewer.h"

class Machine;

// Where places are read and written: the settings file in use ("" = none), and whether a
// run may write it (a headless run never does, and never resumes).
struct PlaceStore {
  std::string settingsPath;
  bool save = false;
};

// What a run does with the place a magazine was left at.
enum class Resume {
  kOpen,   // opens there (--resume; a magazine chosen on the shelf)
  kOffer,  // opens at the start and offers it: F6 (a magazine named on the command line)
  kNever,  // opens at the start (--no-resume; F2 on the shelf)
};
// The command line's choice, for a magazine named on it.
Resume ResumeChoice(const CommandLine& options, Resume otherwise);

// The magazine's reading places for one run: where it opens and where its leaving is
// written down. `storage` keeps the place read for the run's length.
ReadingPlaces PlacesFor(const PlaceStore& store, const std::string& hash, Resume resume,
                        ResumePlace* storage);

// True when `folder` is not a magazine itself but holds at least one, at any depth.
bool IsShelfFolder(const std::string& folder);

// Runs the shelf until it ends; the exit status as RunViewer's.
int RunShelf(Machine& pc, const std::string& folder, const CommandLine& options,
             const SoundOptions& sound, const PlaceStore& store);
