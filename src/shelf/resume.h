// Where a magazine was left: the document and page on show and the history behind them,
// kept per magazine (by its content hash) in the [resume] section of the settings file.
//
// The section holds a fixed number of slots (m01 .. m48), each "HASH STAMP DOC:PAGE
// DOC:PAGE ...": the place on show, then the history from the oldest entry kept to the
// newest. A new magazine takes an empty slot or the one left longest ago, so the settings
// file never grows past its size bound however many magazines are read.
//
// Failure modes: a slot that does not parse is ignored (and reused); a name with a space,
// a ':' or a control byte, or longer than a document name may be, is not remembered.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/settings_file.h"

inline constexpr char kResumeSection[] = "resume";
constexpr int kResumeSlots = 48;
// The newest history entries kept: enough to walk back to the menu from any ordinary
// place, few enough that 48 slots stay a few kilobytes.
constexpr int kResumeHistoryKept = 12;

struct ResumePlace {
  std::string document;
  int32_t page = 1;
  std::vector<std::pair<std::string, int32_t>> history;  // oldest first
};

// The place remembered for `hash` in the settings read; false when there is none.
bool FindResumePlace(const std::vector<SettingLine>& settings, const std::string& hash,
                     ResumePlace* place);

// The one line that remembers `place` for `hash`, given what the file holds now; false
// (nothing to write) when the place cannot be written down.
bool ResumeLine(const std::vector<SettingLine>& settings, const std::string& hash,
                const ResumePlace& place, SettingLine* line);

// For tests: one slot's value and its parse.
std::string FormatResumeValue(const std::string& hash, uint64_t stamp, const ResumePlace& place);
bool ParseResumeValue(const std::string& value, std::string* hash, uint64_t* stamp,
                      ResumePlace* place);
