// The settings file: an INI file of "key = value" lines in sections, read with libinih and
// written back so that every line the program does not set stays as the user wrote it.
//
// Failure modes: a file that is not there reads as empty (no problem). A file that cannot
// be read, is not a regular file or is too large is one problem, and is not `savable`: it
// is left as it is, never replaced by what the program would write. A line that is not a
// setting, a section or a comment, a line too long or holding a zero byte, and a key given
// again in its section (the last one is the one used, and the one rewritten) are reported
// in `problems` with their line numbers. Writing goes to a new file beside the old one that
// then takes its place, so a crash leaves the old file or the new one, never half of one;
// a settings file or folder that is a symbolic link is not written through, nor a file
// that cannot be read whole (the reason is in `*error`).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SettingLine {
  int line = 0;         // 1-based, in the file read (0 for a value to write)
  std::string section;  // "" before the first [section]
  std::string key;
  std::string value;
};

struct SettingsRead {
  std::vector<SettingLine> settings;  // in file order
  std::vector<std::string> problems;  // "line N: what is wrong"
  bool savable = true;                // false: the file is there but was not read
};

// Whether this build keeps a settings file (the web build keeps its settings in the page).
bool SettingsFilesKept();
// A settings file is a few hundred bytes; anything far larger is not one.
inline constexpr size_t kSettingsFileLimitBytes = 64 * 1024;

// Parses the text of a settings file.
SettingsRead ParseSettings(const std::string& text);
// Reads and parses the file at `path`.
SettingsRead ReadSettingsFile(const std::string& path);

// $XDG_CONFIG_HOME/vkmag/vkmag.ini, else ~/.config/vkmag/vkmag.ini; "" with neither.
std::string DefaultSettingsPath();

// `text` with each (section, key) of `values` set: the line that held it (the last one,
// when it is there twice) is rewritten in place, keeping a comment after the value; a key
// not there yet is added at the end of its section (made when missing).
std::string UpdateSettingsText(const std::string& text, const std::vector<SettingLine>& values);

// Sets `values` in the file at `path` (made, with its folder, when missing).
bool WriteSettingsFile(const std::string& path, const std::vector<SettingLine>& values,
                       std::string* error);
