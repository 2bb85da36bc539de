#include "files/settings_file.h"

#include <ini.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/words.h"
#include "files/input_file.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFileBytes = kSettingsFileLimitBytes;

std::string Trimmed(const std::string& text) {
  const size_t a = text.find_first_not_of(" \t\r\f\v");
  if (a == std::string::npos) return "";
  const size_t b = text.find_last_not_of(" \t\r\f\v");
  return text.substr(a, b - a + 1);
}

bool IsSectionLine(const std::string& trimmed) {
  return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.find(']') != std::string::npos;
}

// The text handed to libinih a line at a time, so that every setting it reports, and every
// line it passes over without one, is known by its line number.
struct Reading {
  const std::string* text = nullptr;
  size_t at = 0;
  int line = 0;
  bool wantsSetting = false;  // the line given last should have produced a setting
  bool gotSetting = false;
  SettingsRead result;

  void Problem(int number, const std::string& what) {
    result.problems.push_back("line " + std::to_string(number) + ": " + what);
  }
  void CheckLastLine() {
    if (wantsSetting && !gotSetting)
      Problem(line, "not a setting (key = value), a [section] or a comment");
    wantsSetting = gotSetting = false;
  }
};

char* ReadLine(char* out, int size, void* stream) {
  Reading& r = *static_cast<Reading*>(stream);
  r.CheckLastLine();
  const std::string& text = *r.text;
  if (r.at >= text.size() || size < 2) return nullptr;
  size_t end = text.find('\n', r.at);
  if (end == std::string::npos) end = text.size();
  std::string line = text.substr(r.at, end - r.at);
  r.at = end + 1;
  ++r.line;
  const size_t room = static_cast<size_t>(size) - 2;  // the newline and the terminating zero
  std::string given = line;
  if (line.find('\0') != std::string::npos) {
    r.Problem(r.line, "holds a zero byte");
    given.clear();
  } else if (line.size() > room) {
    r.Problem(r.line, "longer than " + std::to_string(room) + " characters");
    given.clear();
  } else {
    // Handed over without its indent: libinih would take an indented line for the rest of
    // the value above it, where a person means a setting of its own.
    const std::string t = Trimmed(line);
    given = t;
    r.wantsSetting = !t.empty() && t[0] != ';' && t[0] != '#' && !IsSectionLine(t);
  }
  given += '\n';
  std::memcpy(out, given.c_str(), given.size() + 1);
  return out;
}

int OnSetting(void* user, const char* section, const char* key, const char* value) {
  Reading& r = *static_cast<Reading*>(user);
  if (!*key) return 1;  // "= value": no setting, so the line is reported
  r.gotSetting = true;
  r.result.settings.push_back(SettingLine{r.line, section, key, value});
  return 1;
}

// The last of a key given twice in its section is the one that applies; the others are
// told, so that the person knows which line to edit.
void ReportKeysGivenTwice(SettingsRead* read) {
  std::vector<std::string> reported;
  for (size_t i = 0; i < read->settings.size(); ++i) {
    const SettingLine& a = read->settings[i];
    for (size_t j = i + 1; j < read->settings.size(); ++j) {
      const SettingLine& b = read->settings[j];
      if (a.section != b.section || a.key != b.key) continue;
      read->problems.push_back("line " + std::to_string(a.line) + ": " + a.key +
                               " is given again on line " + std::to_string(b.line) +
                               ", which is the one used");
      break;
    }
  }
}

std::string LineFor(const SettingLine& v) {
  return v.key + " = " + v.value;
}

// " ; why" after a setting's value, as libinih reads one: a ';' after white space.
std::string InlineComment(const std::string& line) {
  const size_t eq = line.find_first_of("=:");
  for (size_t i = eq == std::string::npos ? 0 : eq + 1; i < line.size(); ++i) {
    if (line[i] != ';' || i == 0 || (line[i - 1] != ' ' && line[i - 1] != '\t')) continue;
    size_t from = i;
    while (from > 0 && (line[from - 1] == ' ' || line[from - 1] == '\t')) --from;
    std::string comment = line.substr(from);
    if (!comment.empty() && comment.back() == '\r') comment.pop_back();
    return comment;
  }
  return "";
}

}  // namespace

bool SettingsFilesKept() {
  return true;
}

SettingsRead ParseSettings(const std::string& text) {
  Reading reading;
  reading.text = &text;
  ini_parse_stream(&ReadLine, &reading, &OnSetting, &reading);
  reading.CheckLastLine();
  ReportKeysGivenTwice(&reading.result);
  return reading.result;
}

SettingsRead ReadSettingsFile(const std::string& path) {
  SettingsRead read;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return read;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadRegularFile(path, kMaxFileBytes, &bytes, &error)) {
    // The reason without the path, which the caller puts first.
    const size_t colon = error.rfind(": ");
    read.problems.push_back("cannot be read (" +
                            (colon == std::string::npos ? error : error.substr(colon + 2)) + ")");
    read.savable = false;
    return read;
  }
  return ParseSettings(std::string(bytes.begin(), bytes.end()));
}

std::string UpdateSettingsText(const std::string& text, const std::vector<SettingLine>& values) {
  std::vector<std::string> lines = TextLines(text);
  std::vector<bool> written(values.size(), false);
  std::vector<size_t> holder(values.size(), std::string::npos);  // the line each is on, last
  // Where each section's last setting or header is, to add what it does not hold yet.
  std::vector<std::pair<std::string, size_t>> ends;
  std::string section;
  bool topHasLines = false;
  size_t topEnd = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string t = Trimmed(lines[i]);
    if (IsSectionLine(t)) {
      // Named as libinih names it: all between the brackets, spaces too.
      section = t.substr(1, t.find(']') - 1);
      ends.emplace_back(section, i);
      continue;
    }
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (section.empty()) {
      topHasLines = true;
      topEnd = i;
    } else {
      ends.back().second = i;
    }
    const size_t eq = t.find_first_of("=:");
    if (eq == std::string::npos) continue;
    const std::string key = Trimmed(t.substr(0, eq));
    for (size_t v = 0; v < values.size(); ++v)
      if (values[v].section == section && values[v].key == key) holder[v] = i;
  }
  for (size_t v = 0; v < values.size(); ++v) {
    if (holder[v] == std::string::npos) continue;
    // The comment stays as long as the line can still be read; the setting comes first.
    const std::string line = LineFor(values[v]), comment = InlineComment(lines[holder[v]]);
    const bool fits = line.size() + comment.size() + 2 <= static_cast<size_t>(ini_max_line);
    lines[holder[v]] = fits ? line + comment : line;
    written[v] = true;
  }
  // Insert from the bottom up so that earlier positions stay right.
  std::vector<std::pair<size_t, std::string>> inserts;  // after line index (npos = at the top)
  std::vector<std::string> newSections;
  std::vector<std::vector<std::string>> newSectionLines;
  for (size_t v = 0; v < values.size(); ++v) {
    if (written[v]) continue;
    const SettingLine& value = values[v];
    if (value.section.empty()) {
      inserts.emplace_back(topHasLines ? topEnd : std::string::npos, LineFor(value));
      continue;
    }
    bool placed = false;
    for (auto it = ends.rbegin(); it != ends.rend() && !placed; ++it) {
      if (it->first == value.section) {
        inserts.emplace_back(it->second, LineFor(value));
        placed = true;
      }
    }
    if (placed) continue;
    size_t s = 0;
    while (s < newSections.size() && newSections[s] != value.section) ++s;
    if (s == newSections.size()) {
      newSections.push_back(value.section);
      newSectionLines.emplace_back();
    }
    newSectionLines[s].push_back(LineFor(value));
  }
  std::vector<std::string> out;
  for (const auto& [after, line] : inserts)
    if (after == std::string::npos) out.push_back(line);
  for (size_t i = 0; i < lines.size(); ++i) {
    out.push_back(lines[i]);
    for (const auto& [after, line] : inserts)
      if (after == i) out.push_back(line);
  }
  for (size_t s = 0; s < newSections.size(); ++s) {
    if (!out.empty() && !Trimmed(out.back()).empty()) out.emplace_back();
    out.push_back("[" + newSections[s] + "]");
    for (const std::string& line : newSectionLines[s]) out.push_back(line);
  }
  std::string result;
  for (const std::string& line : out) result += line + "\n";
  return result;
}
