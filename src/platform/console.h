// Standard output as the reader printed to it. Texts are code page 437; the terminal gets
// them as UTF-8 (bytes below 0x80 unchanged). Standard error is for the port's own notes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class Console {
 public:
  // Writes `n` bytes of code page 437 text to standard output, as UTF-8.
  void Write(const char* cp437, size_t n);
  void Write(const std::string& cp437) { Write(cp437.data(), cp437.size()); }
  // printf-style formatting, then Write.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // One line to standard error (UTF-8 from code page 437 as well).
  void Error(const std::string& line);
  // Tests capture standard output here instead of the real stream (null = the real one).
  void CaptureTo(std::string* sink) { sink_ = sink; }

 private:
  std::string* sink_ = nullptr;
};

// Code page 437 byte to its Unicode character, and a whole string to UTF-8.
char32_t Cp437ToUnicode(unsigned char byte);
std::string Cp437ToUtf8(const char* text, size_t n);
inline std::string Cp437ToUtf8(const std::string& text) {
  return Cp437ToUtf8(text.data(), text.size());
}
