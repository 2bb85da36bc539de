// The reader's run: start-up in its fixed order, the intro, the main screen, the end
// picture, and the shutdown in its fixed order, ending with the closing text.
#pragma once

#include <functional>
#include <string>

#include "app/command_line.h"
#include "shelf/resume.h"

class AudioOutputs;
struct SoundSetup;
class Machine;

struct SoundOptions {
  bool headless = false;              // the silent device on the virtual clock, no set-up screen
  bool noAudio = false;               // the silent device
  bool interactive = false;           // standard input and output are terminals
  AudioOutputs* outputs = nullptr;    // the desktop's sound outputs; null = none
  std::string device;                 // "", "default", "none" or an output's name
  bool deviceChosen = false;          // named on the command line: a failure ends the run
  const SoundSetup* setup = nullptr;  // the set-up to start from; null = the kit's defaults
  // Called with the set-up screen's choices when the user started from it.
  std::function<void(const SoundSetup&, const std::string& device)> rememberSetup;
};

struct ViewerState;
// Start-up steps 10 to 14: the fixed pictures and frames, the main screen's sprites, the
// lens on the background, the main menu's first page.
void LoadMainScreenPictures(ViewerState& s);
void CreateMainScreen(ViewerState& s);
// Once the main screen's sprites are gone: its pictures go back to the cache, which frees
// them.
void ReleaseMainScreenPictures(ViewerState& s);

// The entry whose text the reader prints when it ends.
inline constexpr char kClosingTextName[] = "total.txt";

// What a shelf (or a reader that remembers places) adds to one run: where to open, and
// what to do with the place the run leaves from.
struct ReadingPlaces {
  const ResumePlace* openAt = nullptr;  // null: the main menu's first page, as DOS did
  // Offered instead: F6 opens it while the magazine is still on its first page.
  const ResumePlace* offered = nullptr;
  std::function<void(const ResumePlace&)> leftAt;
};

// Why a run that may not end the process (a magazine opened from a shelf) ended early: the
// one line it wrote to standard error, and the entry at fault ("" when it was none, as when
// the sound could not start).
struct RunFault {
  std::string line;
  std::string entry;
};

// Returns the exit status: 0 after a normal run or a deliberate quit of the sound set-up,
// 1 when the sound, the mouse or the display cannot be set up. A missing or damaged entry
// ends the process from inside the resources with status 1 and its one line; given
// `fault`, it ends only this run instead: the run is taken down as at its end (no end
// picture, no closing text, its place not written), the same line is written, kept in
// `fault`, and the status is 1. Given `fault` the run is one of many in the process, so
// it also frees, at its end, the entries it still held.
int RunViewer(Machine& pc, const CommandLine& options, const SoundOptions& sound,
              const ReadingPlaces& places = {}, RunFault* fault = nullptr);
