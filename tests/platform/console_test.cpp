/*
 * Checks that CP437 text reaches the terminal as printable UTF-8. One test compares captured
 * console output with exact bytes; the other converts all 256 byte values and scans the result for
 * control codes.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Whether `utf8` holds a byte that a terminal takes as a command: a C0 control other than
// CR, LF and TAB, DEL, or a C1 control (U+0080-U+009F, C2 80-C2 9F).
bool HasTerminalControl(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for controls below 0x20.
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if ((b < 0x20 && b != '\r' && b != '\n' && b != '\t') || b == 0x7F) return true;
    // C2 9B is flagged as a control, while C2 A2, the cent sign, passes.
    if (b == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0)
      return true;
  }
  return false;
}

TEST(ConsoleTest, ControlCodesReachTheTerminalAsTheirPictures) {
  struct Row {
    const char* name;
    std::string cp437;
    std::string utf8;
  };
  // The row with an embedded zero gives its length, since a plain literal would end at that zero.
  const Row rows[] = {
      {"line ends and tabs keep their meaning", "a\r\nb\tc", "a\r\nb\tc"},
      {"escape is an arrow", "\x1b[2J", "\xE2\x86\x90[2J"},
      {"a clipboard write is only text", "\x1b]52;c;aGk=\x07",
       "\xE2\x86\x90]52;c;aGk=\xE2\x80\xA2"},
      {"bell, backspace, form feed", "\x07\x08\x0c", "\xE2\x80\xA2\xE2\x97\x98\xE2\x99\x80"},
      {"smileys and the house", std::string("\x01\x02\x7f", 3),
       "\xE2\x98\xBA\xE2\x98\xBB\xE2\x8C\x82"},
      {"zero is blank", std::string("a\0b", 3), "a b"},
      {"the upper half as before", "\x9b\xfe", "\xC2\xA2\xE2\x96\xA0"},
  };
  for (const Row& r : rows) {
    Console console;
    std::string out;
    console.CaptureTo(&out);
    console.Write(r.cp437);
    EXPECT_EQ(out, r.utf8) << r.name;
  }
}

TEST(ConsoleTest, NoByteOfAnyTextDrivesTheTerminal) {
  std::string every;
  // An int counter can reach 256 and end the loop; an 8-bit one would wrap.
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  EXPECT_FALSE(HasTerminalControl(Cp437ToUtf8(every)));
}

}  // namespace
