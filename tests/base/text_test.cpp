/*
 * Checks the small helpers for integers, ASCII letters, RGB565 colours and text splitting, each by
 * the means that suits it. ParseInteger is run over a table of rows, with one extra test for its
 * int form. The ASCII helpers get hand-picked pairs, while the colour conversion is tried on every
 * 16-bit value. The word and line splitters are compared with what std::istringstream gives for
 * the same text. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/integer.h"
#include "base/rgb565.h"
#include "base/words.h"

namespace {

// One row of the table. Both bounds are inclusive, as "-5" with lo = -5 must be read. Where ok is
// false, value is not looked at and the 0 there is filler.
struct IntegerCase {
  const char* name;
  const char* text;
  IntegerForm form;
  int64_t lo, hi;
  bool ok;
  int64_t value;
};

class ParseIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ReadsTheWholeTextOrNothing) {
  const IntegerCase& c = GetParam();
  // No row expects 4242, so a write made by a failed read shows up.
  int64_t value = 4242;
  EXPECT_EQ(ParseInteger(c.text, c.form, c.lo, c.hi, &value), c.ok);
  EXPECT_EQ(value, c.ok ? c.value : 4242) << "a failed read leaves the value as it was";
}

constexpr int64_t kMin = INT64_MIN, kMax = INT64_MAX;
constexpr IntegerForm kDigits = IntegerForm::kDigits, kSigned = IntegerForm::kSigned,
                      kC = IntegerForm::kCLiteral;

// "-0" is tried with a range down to -5, so its value would fit and only the sign can get it
// refused. The lambda turns each row's name into part of the test's name, so names must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseIntegerTest,
    ::testing::Values(
        IntegerCase{"digits", "12", kDigits, 0, 100, true, 12},
        IntegerCase{"leading_zeros", "0007", kDigits, 0, 100, true, 7},
        IntegerCase{"empty", "", kDigits, 0, 100, false, 0},
        IntegerCase{"sign_where_none_is_taken", "+5", kDigits, 0, 100, false, 0},
        IntegerCase{"minus_where_none_is_taken", "-0", kDigits, -5, 100, false, 0},
        IntegerCase{"blank_before", " 5", kSigned, 0, 100, false, 0},
        IntegerCase{"blank_after", "5 ", kSigned, 0, 100, false, 0},
        IntegerCase{"letter_after", "5x", kSigned, 0, 100, false, 0},
        IntegerCase{"sign_alone", "-", kSigned, -5, 100, false, 0},
        IntegerCase{"plus", "+5", kSigned, 0, 100, true, 5},
        IntegerCase{"minus", "-5", kSigned, -5, 100, true, -5},
        IntegerCase{"below_range", "-6", kSigned, -5, 100, false, 0},
        IntegerCase{"above_range", "101", kDigits, 0, 100, false, 0},
        IntegerCase{"hex_is_not_decimal", "0x10", kSigned, 0, 100, false, 0},
        IntegerCase{"largest", "9223372036854775807", kSigned, kMin, kMax, true, kMax},
        IntegerCase{"smallest", "-9223372036854775808", kSigned, kMin, kMax, true, kMin},
        IntegerCase{"one_past_largest", "9223372036854775808", kSigned, kMin, kMax, false, 0},
        IntegerCase{"far_too_long", "123456789012345678901234567890", kDigits, 0, kMax, false, 0},
        IntegerCase{"c_hex", "0x1F", kC, 0, 255, true, 31},
        IntegerCase{"c_hex_upper", "0XfF", kC, 0, 255, true, 255},
        IntegerCase{"c_octal", "010", kC, 0, 255, true, 8},
        IntegerCase{"c_bad_octal_digit", "08", kC, 0, 255, false, 0},
        IntegerCase{"c_zero", "0", kC, 0, 255, true, 0},
        IntegerCase{"c_prefix_alone", "0x", kC, 0, 255, false, 0},
        IntegerCase{"c_negative_hex", "-0x10", kC, -100, 100, true, -16},
        IntegerCase{"c_hex_overflow", "0x1FFFFFFFFFFFFFFFF", kC, kMin, kMax, false, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ParseIntegerTest, IntFormKeepsTheRangeOfAnInt) {
  int value = 0;
  EXPECT_TRUE(ParseInteger("16", IntegerForm::kDigits, 1, 16, &value));
  EXPECT_EQ(value, 16);
  // 4294967312 is 2^32 + 16, so the range has to be checked before the value is narrowed to an
  // int.
  EXPECT_FALSE(ParseInteger("4294967312", IntegerForm::kDigits, 1, 16, &value))
      << "a number that wraps to 16 in 32 bits is still out of range";
  EXPECT_EQ(value, 16);
}

TEST(AsciiTest, OnlyPlainLettersFold) {
  EXPECT_TRUE(EqualsIgnoringCase("/NoIntro", "/nointro"));
  EXPECT_FALSE(EqualsIgnoringCase("/nointro", "/nointr"));
  // '@' (0x40) and '`' (0x60) differ only in bit 0x20, just as 'A' and 'a' do, so folding by that
  // bit alone would make them equal. The same holds for '[' and '{', and for 0xC9 and 0xE9.
  EXPECT_FALSE(EqualsIgnoringCase("@", "`")) << "the bytes beside A and Z are not letters";
  EXPECT_FALSE(EqualsIgnoringCase("[", "{"));
  EXPECT_FALSE(EqualsIgnoringCase("\xC9", "\xE9")) << "no code page is assumed above 0x7F";
  EXPECT_EQ(AsciiLower("MainMenu.VKA \xC9"), "mainmenu.vka \xC9");
}

TEST(AsciiTest, AnExtensionNeedsANameBeforeIt) {
  EXPECT_TRUE(HasExtensionIgnoringCase("shot.PNG", ".png"));
  EXPECT_TRUE(HasExtensionIgnoringCase("a.btm", ".btm"));
  EXPECT_FALSE(HasExtensionIgnoringCase(".png", ".png"));
  EXPECT_FALSE(HasExtensionIgnoringCase("shot.png.txt", ".png"));
  // The text is shorter than the extension here, so the lengths must be compared before the tail
  // is.
  EXPECT_FALSE(HasExtensionIgnoringCase("png", ".png"));
}

TEST(Rgb565Test, ExpansionRoundTripsAndReachesFullScale) {
  // The counter is wider than 16 bits because a uint16_t would wrap from 0xFFFF to 0 and the loop
  // would never end.
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    uint8_t r, g, b;
    Expand565(static_cast<uint16_t>(v), &r, &g, &b);
    ASSERT_EQ(Rgb565(r, g, b), v);
  }
  uint8_t r, g, b;
  // The round trip alone would also pass with plain shifts, which turn 31 into 248 and 63 into
  // 252; full white shows that the low bits are filled too.
  Expand565(0xFFFF, &r, &g, &b);
  EXPECT_EQ((r << 16) | (g << 8) | b, 0xFFFFFF);
  Expand565(0xF800, &r, &g, &b);
  EXPECT_EQ((r << 16) | (g << 8) | b, 0xFF0000);
}

// The settings are split into words and lines as a stream split them before, byte for byte:
// the stream is the reference here.
TEST(WordsTest, WordsAndLinesAreWhatAStreamFinds) {
  // A carriage return is a blank between words but stays in a line: "x\r\ny\r\n" has the words "x"
  // and "y" and the lines "x\r" and "y\r". A final newline opens no further line, so "a\n" is one
  // line and "a\n\n" is two. The text with a zero byte needs its length given, or it would end at
  // that byte.
  const std::string texts[] = {
      "",
      " ",
      "a",
      "\n",
      "a\n",
      "a\n\n",
      "\n\na",
      " a  b\t\nc ",
      "\r\n",
      "x\r\ny\r\n",
      "\v\fa\tb",
      "m01 = h 1 d:2",
      std::string("a\0b c", 5),
      "\xff\xa0z",
      "end\nmore",
      "  lead\n\ntail",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    std::vector<std::string> words, lines;
    // Reading uses a stream up, so words and lines each get their own.
    std::istringstream forWords(text), forLines(text);
    for (std::string w; forWords >> w;) words.push_back(w);
    for (std::string l; std::getline(forLines, l);) lines.push_back(l);
    EXPECT_EQ(AsciiWords(text), words);
    EXPECT_EQ(TextLines(text), lines);
  }
}

}  // namespace
