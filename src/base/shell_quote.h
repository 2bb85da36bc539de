// A word for a POSIX shell command line that the shell hands on exactly as given, whatever
// it holds: single quotes around it, each single quote inside closed, escaped and reopened.
#pragma once

#include <string>
#include <string_view>

inline std::string ShellQuote(std::string_view word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
  return quoted + "'";
}
