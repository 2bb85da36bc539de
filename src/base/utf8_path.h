// Paths between the program's UTF-8 text and std::filesystem. A path built from a plain
// std::string takes its bytes in the system's narrow encoding, which on Windows is not
// UTF-8; these two convert as UTF-8 everywhere (on Linux they change nothing).
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// For the wide-character API of Windows (whose wide text is UTF-16 there).
inline std::wstring WideOf(const std::string& utf8) {
  return PathOf(utf8).wstring();
}

inline std::string Utf8OfWide(const std::wstring& wide) {
  return Utf8Of(std::filesystem::path(wide));
}
