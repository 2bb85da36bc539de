// The words and the lines of a text, found without a stream. A C++ stream, even one over a
// string, starts the library's locale the first time one is made, and that brings about half
// a MiB of the library's pages into the process for the rest of the run; the reader reads
// its settings when it starts and writes them when it ends, and needs none of that.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline bool IsAsciiSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The words between ASCII white space (space, tab, line feed, vertical tab, form feed,
// carriage return), as `stream >> word` finds them.
inline std::vector<std::string> AsciiWords(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsAsciiSpace(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !IsAsciiSpace(text[at])) ++at;
    if (at > start) words.emplace_back(text.substr(start, at - start));
  }
  return words;
}

// The lines between line feeds, as std::getline gives them: the last one is kept when no
// line feed ends it, and no empty one follows a final line feed.
inline std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}
