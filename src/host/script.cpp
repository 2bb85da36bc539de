/*
 * Turns the text of an input script into a list of events. ParseScript takes the text line by
 * line, cuts the comment, skips what is blank and hands the rest to ParseLine, which splits it
 * into words, checks the frame number and then the arguments that the event's name calls for. The
 * first bad line ends the parse, and its message travels back through ParseLine's `what` to gain
 * the file name and line number. Nothing is played here, and events keep the order of the file
 * even when their frame numbers do not rise.
 */
#include "host/script.h"

#include <sstream>

#include "base/ascii.h"
#include "base/integer.h"
#include "platform/keyboard.h"

namespace {

// `extended` and `code` are copied as they stand into the ScriptEvent, so they carry the meaning
// described there.
struct NamedKey {
  const char* name;
  bool extended;
  uint8_t code;
};

// Names are matched exactly, case included: "F1" is a bad key name. Each is longer than one
// character, so none can clash with the single-character keys ParseLine tests first.
constexpr NamedKey kNamedKeys[] = {
    {"f1", true, kScanF1},       {"f2", true, kScanF2},       {"f3", true, kScanF3},
    {"f4", true, kScanF4},       {"f5", true, kScanF5},       {"f6", true, kScanF6},
    {"f7", true, kScanF7},       {"f8", true, kScanF8},       {"f9", true, kScanF9},
    {"f10", true, kScanF10},     {"f11", true, kScanF11},     {"f12", true, kScanF12},
    {"up", true, kScanUp},       {"down", true, kScanDown},   {"left", true, kScanLeft},
    {"right", true, kScanRight}, {"esc", false, kKeyEsc},     {"backspace", false, kKeyBackspace},
    {"enter", false, kKeyEnter}, {"space", false, kKeySpace},
};

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Frame numbers and positions stay far inside an int, whatever arithmetic follows.
constexpr int kScriptNumberLimit = 1000000000;

std::string Trim(const std::string& s) {
  // The same blanks that separate words, so a line of blanks is a blank line.
  static const char kBlanks[] = " \t\r\n\v\f";
  // Since '\r' counts as a blank, a file with CRLF line ends parses like any other. Once a first
  // non-blank is found, the search for the last one cannot fail.
  size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// Parses one line that holds more than a comment. Returns false with the message part.
bool ParseLine(const std::string& content, ScriptEvent* ev, std::string* what) {
  // The fields of `ev` are filled as the words are read, so after a false return it may be half
  // written; ParseScript throws it away.
  std::vector<std::string> w = Words(content);
  if (w.empty()) {
    *what = "no event";
    return false;
  }
  // The range starts at 0 rather than 1 so that frame 0 gets the clearer message below instead of
  // "bad frame".
  if (!ParseInteger(w[0], IntegerForm::kDigits, 0, kScriptNumberLimit, &ev->frame)) {
    *what = "bad frame '" + w[0] + "'";
    return false;
  }
  if (ev->frame < 1) {
    *what = "frame " + w[0] + " is before the first frame (frames count from 1)";
    return false;
  }
  if (w.size() < 2) {
    *what = "missing event after the frame";
    return false;
  }
  const std::string& name = w[1];
  // Cannot wrap below zero: the check above left at least two words.
  size_t args = w.size() - 2;
  // For "5 move 10" there is one argument where two are wanted, so the message is "missing
  // arguments: move X Y".
  auto wantArgs = [&](size_t n, const char* usage) {
    if (args == n) return true;
    *what = (args < n ? "missing arguments: " : "too many arguments: ") + std::string(usage);
    return false;
  };

  if (name == "move") {
    ev->kind = ScriptEvent::Move;
    if (!wantArgs(2, "move X Y")) return false;
    if (!ParseInteger(w[2], IntegerForm::kSigned, -kScriptNumberLimit, kScriptNumberLimit,
                      &ev->x) ||
        !ParseInteger(w[3], IntegerForm::kSigned, -kScriptNumberLimit, kScriptNumberLimit,
                      &ev->y)) {
      *what = "bad position '" + w[2] + " " + w[3] + "'";
      return false;
    }
    return true;
  }
  if (name == "down" || name == "up" || name == "click") {
    ev->kind = name == "down" ? ScriptEvent::Down
               : name == "up" ? ScriptEvent::Up
                              : ScriptEvent::Click;
    if (!wantArgs(1, (name + " left|right").c_str())) return false;
    if (w[2] == "left") {
      ev->button = 1;
    } else if (w[2] == "right") {
      ev->button = 2;
    } else {
      *what = "bad button '" + w[2] + "' (left or right)";
      return false;
    }
    return true;
  }
  if (name == "key") {
    ev->kind = ScriptEvent::Key;
    if (!wantArgs(1, "key NAME")) return false;
    const std::string& k = w[2];
    // Space is left out here because splitting into words would never yield it; it is written by
    // name. Bytes beyond ASCII fail one of the two bounds whether char is signed or not.
    if (k.size() == 1 && k[0] > 0x20 && k[0] < 0x7F) {
      ev->extended = false;
      ev->code = static_cast<uint8_t>(k[0]);
      return true;
    }
    for (const NamedKey& nk : kNamedKeys) {
      if (k == nk.name) {
        ev->extended = nk.extended;
        ev->code = nk.code;
        return true;
      }
    }
    *what = "bad key name '" + k + "'";
    return false;
  }
  if (name == "shot") {
    ev->kind = ScriptEvent::Shot;
    // No wantArgs here: a path with blanks arrives as several words, so only the lower limit can
    // be checked.
    if (args == 0) {
      *what = "missing arguments: shot PATH";
      return false;
    }
    // The path is the rest of the line, so it may hold blanks.
    size_t at = content.find("shot");
    // The word before is a checked number, so the first "shot" is the event name even if the path
    // holds another. In "12 shot my shots/a.png" it is found at 3, and the text from 7 on,
    // trimmed, is "my shots/a.png".
    ev->path = Trim(content.substr(at + 4));
    if (!HasExtensionIgnoringCase(ev->path, ".btm") &&
        !HasExtensionIgnoringCase(ev->path, ".png")) {
      *what = "shot path '" + ev->path + "' must end in .btm or .png";
      return false;
    }
    return true;
  }
  if (name == "close") {
    ev->kind = ScriptEvent::Close;
    return wantArgs(0, "close");
  }
  if (name == "hold") {
    ev->kind = ScriptEvent::Hold;
    return wantArgs(0, "hold");
  }
  *what = "unknown event '" + name + "'";
  return false;
}

}  // namespace

bool ParseScript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptEvent>* out, std::string* error) {
  // Gathered apart and moved to `out` only after the last line, which is what leaves the caller's
  // list untouched on failure.
  std::vector<ScriptEvent> events;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // With no '#' find gives npos and the whole line is kept.
    std::string content = raw.substr(0, raw.find('#'));
    if (Trim(content).empty()) continue;
    ScriptEvent ev;
    ev.line = lineNo;
    ev.text = std::string(Trim(content));
    std::string what;
    if (!ParseLine(Trim(content), &ev, &what)) {
      if (error) *error = fileName + ":" + std::to_string(lineNo) + ": " + what;
      return false;
    }
    events.push_back(std::move(ev));
  }
  // Both `out` and `error` may be null, so a caller can merely check a script.
  if (out) *out = std::move(events);
  return true;
}
