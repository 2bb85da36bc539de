/*
 * Turns parsed settings lines into options, the sound set-up and the window's place, and turns the
 * last two back into lines for saving. ApplySettings picks a handler by section. The sound and
 * window handlers walk tables that tie a key to a member pointer and a range, and the saving
 * functions walk the same tables, so a row added there is both read and written. A handler that
 * fails leaves its reason in error, which becomes a problem line before the next setting is tried.
 */
#include "app/settings.h"

#include <array>

#include "app/options.h"
#include "base/integer.h"
#include "shelf/resume.h"

namespace {

// The [sound] keys: each a field of the set-up, by the words or numbers the screen offers.
struct SoundKey {
  const char* key;
  int32_t SoundSetup::*field;
  int min, max;
  // Empty for a plain number: a null words[0] is how ApplySound tells the two apart. min and max
  // bound the index into it, so a choice cannot go above 2.
  std::array<const char*, 3> words;  // words for 0, 1, 2 where the value is a choice
};
const SoundKey kSoundKeys[] = {
    {"rate", &SoundSetup::rate, kImsMinRate, kImsMaxRate, {}},
    {"bits", &SoundSetup::bits16, 0, 1, {"8", "16"}},
    {"channels", &SoundSetup::stereo, 0, 1, {"mono", "stereo"}},
    {"interpolation", &SoundSetup::interpolation, 0, 2, {"none", "linear", "spline"}},
    {"amplify", &SoundSetup::amplify, 0, 200, {}},
    {"separation", &SoundSetup::panning, 0, 100, {}},
    {"buffer", &SoundSetup::bufferSize, 1024, 32768, {}},
};

struct WindowKey {
  const char* key;
  int WindowPlace::*field;
  int min, max;
};
const WindowKey kWindowKeys[] = {
    {"x", &WindowPlace::x, -100000, 100000},
    {"y", &WindowPlace::y, -100000, 100000},
    {"width", &WindowPlace::width, 1, 100000},
    {"height", &WindowPlace::height, 1, 100000},
};

// Lists the choices for an error message: "none, linear or spline" for 0 to 2, "8 or 16" for 0 to
// 1. Only for keys that have words.
std::string Words(const SoundKey& k) {
  std::string words;
  for (int i = k.min; i <= k.max; ++i) {
    if (!words.empty()) words += i == k.max ? " or " : ", ";
    words += k.words[static_cast<size_t>(i)];
  }
  return words;
}

bool ApplySound(const SettingLine& s, SoundSetup* setup, std::string* error) {
  for (const SoundKey& k : kSoundKeys) {
    if (s.key != k.key) continue;
    if (k.words[0]) {
      for (int i = k.min; i <= k.max; ++i) {
        if (s.value == k.words[static_cast<size_t>(i)]) {
          // The position is stored, not the word: a bits value of 16 sets bits16 to 1.
          setup->*k.field = i;
          return true;
        }
      }
      *error = std::string(k.key) + " takes " + Words(k);
      return false;
    }
    int v = 0;
    if (!ParseInteger(s.value, IntegerForm::kDigits, k.min, k.max, &v)) {
      *error = std::string(k.key) + " takes a whole number from " + std::to_string(k.min) + " to " +
               std::to_string(k.max);
      return false;
    }
    setup->*k.field = v;
    return true;
  }
  *error = "no sound setting is called \"" + s.key + "\"";
  return false;
}

bool ApplyWindow(const SettingLine& s, WindowPlace* place, std::string* error) {
  for (const WindowKey& k : kWindowKeys) {
    if (s.key != k.key) continue;
    int v = 0;
    // kSigned, where the sound numbers use kDigits, because x and y may be negative.
    if (!ParseInteger(s.value, IntegerForm::kSigned, k.min, k.max, &v)) {
      *error = std::string(k.key) + " takes a whole number from " + std::to_string(k.min) + " to " +
               std::to_string(k.max);
      return false;
    }
    place->*k.field = v;
    return true;
  }
  *error = "no window setting is called \"" + s.key + "\"";
  return false;
}

bool ApplyOptionSetting(const SettingLine& s, CommandLine* options, std::string* error) {
  const OptionRow* option = FindOption(s.key);
  // An option the command line knows but that is not marked remembered gets the same answer as an
  // unknown key.
  if (!option || !option->remembered) {
    *error = "no setting is called \"" + s.key + "\"";
    return false;
  }
  if (option->kind == OptionKind::Flag) {
    // A flag can only be turned on from the command line; a file may also say no.
    static const char* const kOn[] = {"yes", "true", "on", "1"};
    static const char* const kOff[] = {"no", "false", "off", "0"};
    // A no is accepted and leaves options as they are; only a yes goes through ApplyOption.
    for (const char* word : kOff)
      if (s.value == word) return true;
    for (const char* word : kOn)
      if (s.value == word) return ApplyOption(*option, "", options, error);
    *error = s.key + " takes yes or no";
    return false;
  }
  if (!ApplyOption(*option, s.value, options, error)) {
    // Matches at the start only: a settings key is written without the dashes of the command line.
    if (error->rfind("--", 0) == 0) error->erase(0, 2);
    return false;
  }
  return true;
}

}  // namespace

void ApplySettings(const std::vector<SettingLine>& settings, CommandLine* options,
                   RememberedSettings* remembered, std::vector<std::string>* problems) {
  // Filled apart from remembered, so that window lines that fall short leave the remembered place
  // untouched.
  WindowPlace place;
  int placeKeys = 0;
  for (const SettingLine& s : settings) {
    std::string error;
    bool ok = false;
    if (s.section.empty()) {
      ok = ApplyOptionSetting(s, options, &error);
    } else if (s.section == "sound") {
      ok = ApplySound(s, &remembered->sound, &error);
    } else if (s.section == "window") {
      ok = ApplyWindow(s, &place, &error);
      if (ok) ++placeKeys;
    } else if (s.section == kResumeSection) {
      ok = true;  // the places magazines were left at: read where a magazine opens
    } else {
      error = "no section is called [" + s.section + "]";
    }
    if (!ok) problems->push_back("line " + std::to_string(s.line) + ": " + error);
  }
  // A place is only worth restoring whole.
  place.known = placeKeys >= 4;
  if (place.known) remembered->window = place;
}

std::vector<SettingLine> SoundSetupLines(const SoundSetup& setup, const std::string& device) {
  std::vector<SettingLine> lines;
  // The device stands before any section because it is read back as an option, not as a sound key.
  lines.push_back(SettingLine{0, "", "audio-device", device});
  for (const SoundKey& k : kSoundKeys) {
    const int v = setup.*k.field;
    // The range test guards the index into words; a value outside it is written as its number. A
    // bits16 of 1 is saved as 16, which ApplySound turns back into 1.
    const std::string value = k.words[0] && v >= k.min && v <= k.max
                                  ? k.words[static_cast<size_t>(v)]
                                  : std::to_string(v);
    lines.push_back(SettingLine{0, "sound", k.key, value});
  }
  return lines;
}

std::vector<SettingLine> WindowLines(const WindowPlace& place) {
  std::vector<SettingLine> lines;
  for (const WindowKey& k : kWindowKeys)
    lines.push_back(SettingLine{0, "window", k.key, std::to_string(place.*k.field)});
  return lines;
}
