/*
 * Turns key presses into edits of a SetupModel and the model into text, with no terminal access of
 * its own. ApplySetupKey sends up and down to MoveCursor and left and right to Step, and hands
 * start or quit back to its caller. DrawSetupScreen rebuilds the whole picture from the model
 * through SetupFieldValue. SetupFieldAvailable is the shared gate: it decides where the cursor may
 * stop and which values are shown. NormaliseSetup brings outside values into the ranges that Step
 * keeps to.
 */
#include "platform/ims_setup_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

#include "platform/machine.h"

namespace {

constexpr std::array<int32_t, 7> kRates = {8000, 11025, 16000, 22050, 32000, 44100, kImsMaxRate};
constexpr int32_t kMinBuffer = 1024;
constexpr int32_t kMaxBuffer = 32768;

const char* const kFieldNames[kSetupFieldCount] = {
    "Output device",     "Mixing rate", "Sample size", "Channels", "Interpolation", "Amplify",
    "Stereo separation", "Reverb",      "Chorus",      "Surround", "Buffer size",   "Buffer margin",
};

// The strict comparison lets the lower rate win a tie: 19025 is 3025 from both 16000 and 22050 and
// becomes 16000.
int32_t NearestRate(int32_t rate) {
  int32_t best = kRates.front();
  for (int32_t r : kRates) {
    if (std::abs(r - rate) < std::abs(best - rate)) best = r;
  }
  return best;
}

// Rounds up by doubling: 3000 passes 1024 and 2048 and gives 4096. Zero or negative gives 1024,
// and anything above 32768 gives 32768.
int32_t PowerOfTwoBuffer(int32_t bytes) {
  int32_t b = kMinBuffer;
  while (b < bytes && b < kMaxBuffer) b *= 2;
  return b;
}

void Step(SetupModel& m, int direction) {
  SoundSetup& s = m.setup;
  switch (m.field) {
    case kFieldDevice: {
      const int n = static_cast<int>(m.devices.size());
      // Adding n keeps the dividend from going negative: left from device 0 of 3 gives (0 - 1 + 3)
      // % 3 = 2.
      if (n > 0) m.device = (m.device + direction + n) % n;
      break;
    }
    case kFieldRate: {
      // A rate missing from the table gets index 7, so a step either way ends on the last entry.
      auto it = std::find(kRates.begin(), kRates.end(), s.rate);
      int i = static_cast<int>(std::distance(kRates.begin(), it)) + direction;
      s.rate = kRates[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(kRates.size()) - 1))];
      break;
    }
    case kFieldBits:
      s.bits16 = s.bits16 ? 0 : 1;
      break;
    case kFieldChannels:
      s.stereo = s.stereo ? 0 : 1;
      break;
    case kFieldInterpolation:
      s.interpolation = std::clamp(s.interpolation + direction, 0, 2);
      break;
    case kFieldAmplify:
      s.amplify = std::clamp(s.amplify + 10 * direction, 0, 200);
      break;
    case kFieldPanning:
      s.panning = std::clamp(s.panning + 10 * direction, 0, 100);
      break;
    case kFieldBufferSize:
      // Doubling and halving keep a power of two a power of two; halving 1024 gives 512, which the
      // clamp lifts back to 1024.
      s.bufferSize =
          std::clamp(direction > 0 ? s.bufferSize * 2 : s.bufferSize / 2, kMinBuffer, kMaxBuffer);
      break;
    default:
      break;
  }
}

// Wraps at both ends and skips unavailable fields: down from field 6 passes 7, 8 and 9 and stops
// at 10. The loop count bounds the search to one full round.
void MoveCursor(SetupModel& m, int direction) {
  int f = m.field;
  for (int i = 0; i < kSetupFieldCount; ++i) {
    f = (f + direction + kSetupFieldCount) % kSetupFieldCount;
    if (SetupFieldAvailable(f)) break;
  }
  m.field = f;
}

}  // namespace

bool SetupFieldAvailable(int field) {
  return field != kFieldReverb && field != kFieldChorus && field != kFieldSurround &&
         field != kFieldBufferMargin && field >= 0 && field < kSetupFieldCount;
}

std::string SetupFieldValue(const SetupModel& m, int field) {
  const SoundSetup& s = m.setup;
  if (!SetupFieldAvailable(field)) return "unavailable";
  switch (field) {
    case kFieldDevice:
      // An index outside the list, as with an empty one, still gets a label.
      return m.device >= 0 && m.device < static_cast<int>(m.devices.size())
                 ? m.devices[static_cast<size_t>(m.device)]
                 : "No sound";
    case kFieldRate:
      return std::to_string(s.rate) + " Hz";
    case kFieldBits:
      return s.bits16 ? "16 bit" : "8 bit";
    case kFieldChannels:
      return s.stereo ? "stereo" : "mono";
    case kFieldInterpolation:
      return s.interpolation == 0 ? "none" : s.interpolation == 1 ? "linear" : "cubic spline";
    case kFieldAmplify:
      return std::to_string(s.amplify) + " %";
    case kFieldPanning:
      return std::to_string(s.panning) + " %";
    case kFieldBufferSize:
      return std::to_string(s.bufferSize) + " bytes";
    default:
      return "";
  }
}

void NormaliseSetup(SoundSetup* s) {
  s->rate = NearestRate(s->rate);
  s->bits16 = s->bits16 ? 1 : 0;
  s->stereo = s->stereo ? 1 : 0;
  s->interpolation = std::clamp(s->interpolation, 0, 2);
  // Clamped but not rounded to tens: 95 stays 95, and a step right then makes it 105.
  s->amplify = std::clamp(s->amplify, 0, 200);
  s->panning = std::clamp(s->panning, 0, 100);
  s->bufferSize = PowerOfTwoBuffer(s->bufferSize);
}

SetupAction ApplySetupKey(SetupModel& model, SetupKey key) {
  switch (key) {
    case SetupKey::kUp:
      MoveCursor(model, -1);
      break;
    case SetupKey::kDown:
      MoveCursor(model, +1);
      break;
    case SetupKey::kLeft:
      Step(model, -1);
      break;
    case SetupKey::kRight:
      Step(model, +1);
      break;
    case SetupKey::kEnter:
      return SetupAction::kStart;
    case SetupKey::kEscape:
      return SetupAction::kQuit;
    case SetupKey::kOther:
      break;
  }
  return SetupAction::kNone;
}

std::string DrawSetupScreen(const SetupModel& model) {
  std::string out = "\x1b[H\x1b[2J";
  out += "  IMS - Indoor Music System: sound set-up\r\n\r\n";
  if (!model.note.empty()) out += "  " + model.note + "\r\n\r\n";
  for (int f = 0; f < kSetupFieldCount; ++f) {
    std::string name = kFieldNames[f];
    // Pads the names to one width so the colons line up; a name over 20 characters would be cut.
    name.resize(20, ' ');
    const bool chosen = f == model.field;
    // Both prefixes take four columns, so the chosen row does not shift. Inverse video begins
    // after the marker and is reset before the line ends.
    out += chosen ? "  > \x1b[7m" : "    ";
    out += name + ": " + SetupFieldValue(model, f);
    out += chosen ? "\x1b[0m\r\n" : "\r\n";
  }
  out += "\r\n  Up/Down: choose   Left/Right: change   Enter: start   Esc: quit\r\n";
  return out;
}
