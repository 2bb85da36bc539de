// When SDL's video starts, the window system's input method opens in the user's locale and
// reads the desktop's compose sequences (dead keys, the Compose key): under a UTF-8 locale
// the table alone is about half a MiB, and the locale's files come on top, all of it kept
// for the whole run. A run whose screens act on keys and never on typed text (everything but
// a shelf's search) starts video inside a KeysOnlyInputMethod: the input method then opens
// in the C locale with an empty compose table, and the environment is put back as it was as
// soon as the scope ends, so nothing started later sees the change. Keys and the ASCII
// characters they type come as before; only what would have composed a character, or
// typed one beyond ASCII (which the reader's screens drop), is not there.
#pragma once

#include <optional>
#include <string>

class KeysOnlyInputMethod {
 public:
  KeysOnlyInputMethod();
  ~KeysOnlyInputMethod();
  KeysOnlyInputMethod(const KeysOnlyInputMethod&) = delete;
  KeysOnlyInputMethod& operator=(const KeysOnlyInputMethod&) = delete;

 private:
  // Each variable's value before, if it was set.
  std::optional<std::string> composeFile_, locale_;
};
