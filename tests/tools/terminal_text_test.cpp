#include <gtest/gtest.h>

#include <string>

#include "cli/cp437_text.h"

namespace {

// Whatever a magazine names its entries, nothing the toolkit prints drives the terminal;
// paths and messages in UTF-8 stay readable.
TEST(TerminalTextTest, ControlsBecomePicturesAndUtf8Stays) {
  struct Row {
    const char* name;
    std::string in, out;
  };
  const Row rows[] = {
      {"plain", "ok  a.btm\tb\n", "ok  a.btm\tb\n"},
      {"escape and bell", "x\x1b]0;pwned\x07", "x\xE2\x86\x90]0;pwned\xE2\x80\xA2"},
      {"carriage return and delete", "a\rb\x7f",
       "a\xE2\x99\xAA"
       "b\xE2\x8C\x82"},
      {"utf-8 path kept", "/home/j\xC3\xBCrgen/mag", "/home/j\xC3\xBCrgen/mag"},
      {"a c1 control in utf-8",
       "\xC2\x9B"
       "2J",
       "\xE2\x94\xAC\xC2\xA2"
       "2J"},
      {"a code page 437 byte", "caf\x82", "caf\xC3\xA9"},
  };
  for (const Row& r : rows) EXPECT_EQ(TerminalText(r.in), r.out) << r.name;
}

}  // namespace
