// Case without a code page: only A-Z and a-z are letters here. The magazine's names and the
// reader's switches are plain ASCII, and folding bytes above 0x7F would depend on a code
// page that no file states (nor the user's locale, which the reader never sets).
#pragma once

#include <string>
#include <string_view>

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// A file name that ends in `extension` (".png") with something before it.
inline bool HasExtensionIgnoringCase(std::string_view path, std::string_view extension) {
  return path.size() > extension.size() &&
         EqualsIgnoringCase(path.substr(path.size() - extension.size()), extension);
}
