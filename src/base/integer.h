// The one way numbers are read from text: switches, script lines, markup and the toolkit's
// arguments. The whole text must be the number (no blanks, nothing after it) and lie within
// [lo, hi]; on any failure false is returned and *out is left as it was.
#pragma once

#include <cstdint>
#include <string_view>

enum class IntegerForm {
  kDigits,    // 0-9 only: "12"
  kSigned,    // an optional + or - before the digits: "-12"
  kCLiteral,  // signed, 0x.. hexadecimal, 0.. octal: "0x1F"
};

bool ParseInteger(std::string_view text, IntegerForm form, int64_t lo, int64_t hi, int64_t* out);

// The same into an int.
inline bool ParseInteger(std::string_view text, IntegerForm form, int lo, int hi, int* out) {
  int64_t v;
  if (!ParseInteger(text, form, static_cast<int64_t>(lo), static_cast<int64_t>(hi), &v))
    return false;
  *out = static_cast<int>(v);
  return true;
}
