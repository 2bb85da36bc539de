// The kit's set-up screen in the terminal: the fields of SoundSetup and the output device,
// Up/Down to choose a field, Left/Right to change it, Enter to start, Esc to quit. The
// decisions are plain functions of the model; RunSetupScreen puts them on a terminal.
#pragma once

#include <string>
#include <vector>

#include "platform/ims.h"

struct SetupModel {
  SoundSetup setup{};
  std::vector<std::string> devices;  // the choices of output device; the last is "No sound"
  int device = 0;                    // index into devices
  int field = 0;                     // the field the cursor is on
  std::string note;                  // one line above the fields, or ""
};

enum class SetupKey { kUp, kDown, kLeft, kRight, kEnter, kEscape, kOther };
enum class SetupAction { kNone, kStart, kQuit };

enum SetupField {
  kFieldDevice,
  kFieldRate,
  kFieldBits,
  kFieldChannels,
  kFieldInterpolation,
  kFieldAmplify,
  kFieldPanning,
  kFieldReverb,
  kFieldChorus,
  kFieldSurround,
  kFieldBufferSize,
  kFieldBufferMargin,
  kSetupFieldCount
};

// Fields libxmp has no setting for are shown but cannot be chosen.
bool SetupFieldAvailable(int field);
// The value column of a field as shown ("44100 Hz", "unavailable", a device name).
std::string SetupFieldValue(const SetupModel& model, int field);
// Brings every field to a value the screen offers (a rate not offered goes to the nearest).
void NormaliseSetup(SoundSetup* setup);
SetupAction ApplySetupKey(SetupModel& model, SetupKey key);
// The whole screen, ready for a terminal that understands ANSI sequences.
std::string DrawSetupScreen(const SetupModel& model);

// Runs the screen on a terminal: input from `inFd` (switched to raw mode), drawing to
// `outFd` on the alternate screen. The terminal's modes, screen and cursor are always put
// back: on return, on a fatal exit through `machine`, and on a hang-up or quit signal,
// which then ends the process as it would have. 1 = Enter (start); 0 = Esc, Ctrl+C, an
// interrupt or terminate signal (quit), or the input ended.
int RunSetupScreen(int inFd, int outFd, SetupModel& model, Machine* machine);
