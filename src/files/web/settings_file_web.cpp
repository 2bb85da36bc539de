// Settings in the web build. The page keeps the reader's options (its address and its
// start screen), and the INI reader the desktop links has no web build here, so nothing
// is read from or written to a settings file: the defaults and the command line decide.
#include "files/settings_file.h"

namespace {
const char kNotKept[] = "settings files are not kept in the web build";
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
