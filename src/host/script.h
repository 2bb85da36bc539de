// The input script of the headless host: one event per line, `<frame> <event> [args]`,
// '#' starts a comment, blank lines are skipped.
//
//   move X Y                   the pointer goes to (X, Y) on the 640x480 screen
//   down|up|click left|right   click = down at that frame, up at the next
//   key NAME                   f1..f12, up, down, left, right, esc, backspace, enter, space,
//                              or one printable ASCII character
//   shot PATH                  after the frame is presented: PATH.btm or PATH.png
//   close                      the window is closed
//   hold                       nothing: the run goes on at least until that frame, and a
//                              reader that leaves by itself before it misses nothing
//
// Frames are 1-based numbers of presented frames. Events for frame N reach the devices right
// after frame N-1 was presented, so the pass that produces frame N is the first to see them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptEvent {
  int frame = 0;
  enum Kind { Move, Down, Up, Click, Key, Shot, Close, Hold } kind = Move;
  int x = 0, y = 0;       // Move
  int button = 0;         // Down, Up, Click: the driver's button bit, 1 left, 2 right
  bool extended = false;  // Key: true = 0 then `code` (a scan code), false = ASCII
  uint8_t code = 0;       // Key
  std::string path;       // Shot
  int line = 0;           // where it stands in the file, 1-based
  std::string text;       // the line as written, without its comment
};

// Parses the whole text. On success returns true with the events in file order. On the
// first malformed line returns false with "<fileName>:<line>: <what is wrong>" in `error`
// and `out` left as it was.
bool ParseScript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptEvent>* out, std::string* error);
