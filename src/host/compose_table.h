// The desktop's compose sequences (dead keys, the Compose key) are a table the window
// system's input method reads when SDL's video starts: under a UTF-8 locale about half a MiB
// that stays for the whole run. A run whose screens act on keys and never on typed text
// (everything but a shelf's search) starts video inside a ComposeTableLeftOut: the input
// method then reads an empty table, and the environment is put back as it was as soon as the
// scope ends, so nothing started later sees the change. Keys and plain characters come as
// before; only sequences that would compose a character are not composed.
#pragma once

#include <optional>
#include <string>

class ComposeTableLeftOut {
 public:
  ComposeTableLeftOut();
  ~ComposeTableLeftOut();
  ComposeTableLeftOut(const ComposeTableLeftOut&) = delete;
  ComposeTableLeftOut& operator=(const ComposeTableLeftOut&) = delete;

 private:
  std::optional<std::string> before_;  // the variable's value before, if it was set
};
