// Standard output as the reader printed to it. Texts are code page 437; the terminal gets
// them as UTF-8, each byte as the character the DOS screen showed for it: CR, LF and TAB
// keep their meaning, every other control code (and DEL) is shown as its picture, so no
// text from a magazine can drive the terminal. Standard error is for the port's own notes.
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

// Code page 437 byte to its Unicode character (bytes below 0x80 as themselves).
char32_t Cp437ToUnicode(unsigned char byte);
// The character the screen shows for a byte: the pictures of the control codes 1-31 and
// 127 (0 is blank), else as Cp437ToUnicode.
char32_t Cp437Glyph(unsigned char byte);
// A whole text to UTF-8 for the terminal: CR, LF and TAB as they are, every other byte
// through Cp437Glyph.
std::string Cp437ToUtf8(const char* text, size_t n);
inline std::string Cp437ToUtf8(const std::string& text) {
  return Cp437ToUtf8(text.data(), text.size());
}
