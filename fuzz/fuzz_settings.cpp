// The settings file: any text is read into settings and problems by line, and writing a
// value back into it keeps the file readable with the value in place. The input is the
// file's text.
#include <string>
#include <vector>

#include "files/settings_file.h"

namespace {

// The value the reader would take for (section, key): the last one given.
const SettingLine* Used(const SettingsRead& read, const SettingLine& v) {
  const SettingLine* used = nullptr;
  for (const SettingLine& s : read.settings)
    if (s.section == v.section && s.key == v.key) used = &s;
  return used;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SettingsRead read = ParseSettings(text);
  for (const std::string& p : read.problems)
    if (p.rfind("line ", 0) != 0) __builtin_trap();
  const std::vector<SettingLine> values = {
      {0, "", "fps", "30"}, {0, "sound", "rate", "44100"}, {0, "window", "x", "12"}};
  const std::string updated = UpdateSettingsText(text, values);
  // Where the file read cleanly, every value written is the one read back, and every
  // setting of the person's is still there.
  if (!read.problems.empty()) return 0;
  const SettingsRead after = ParseSettings(updated);
  for (const SettingLine& v : values) {
    const SettingLine* used = Used(after, v);
    if (!used || used->value != v.value) __builtin_trap();
  }
  for (const SettingLine& s : read.settings) {
    bool set = false;
    for (const SettingLine& v : values) set = set || (v.section == s.section && v.key == s.key);
    if (set) continue;
    const SettingLine* kept = Used(after, s);
    if (!kept) __builtin_trap();
  }
  return 0;
}
