// Settings in the web build. A page has no settings file to read or write: it keeps its
// start screen's choices (sound, intro, lens, scaling) in the browser's storage and hands
// them to the reader as arguments, so the defaults and the command line decide here.
#include "files/settings_file.h"

namespace {
const char kNotKept[] = "settings files are not kept in the web build";
}

bool SettingsFilesKept() {
  return false;
}

SettingsRead ParseSettings(const std::string& text) {
  SettingsRead read;
  if (!text.empty()) read.problems.push_back(kNotKept);
  return read;
}

SettingsRead ReadSettingsFile(const std::string& path) {
  SettingsRead read;
  read.problems.push_back(kNotKept);
  return read;
}

std::string DefaultSettingsPath() {
  return "";
}

std::string UpdateSettingsText(const std::string& text, const std::vector<SettingLine>& values) {
  return text;
}

bool WriteSettingsFile(const std::string& path, const std::vector<SettingLine>& values,
                       std::string* error) {
  if (error) *error = kNotKept;
  return false;
}
