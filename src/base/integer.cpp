/*
 * Reads a whole text as one integer: sign, then base prefix, then digits gathered as an unsigned
 * magnitude, with the range checked last.
 */
#include "base/integer.h"

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than either base, so the digit test rejects it.
  return 99;
}

}  // namespace

bool ParseInteger(std::string_view text, IntegerForm form, int64_t lo, int64_t hi, int64_t* out) {
  bool negative = false;
  if (form != IntegerForm::kDigits && !text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // A lone "0" stays decimal; "017" gives 15, and "0x" leaves no digits and fails.
  if (form == IntegerForm::kCLiteral && text.size() > 1 && text[0] == '0') {
    bool hex = text[1] == 'x' || text[1] == 'X';
    base = hex ? 16 : 8;
    text.remove_prefix(hex ? 2 : 1);
  }
  if (text.empty()) return false;
  // Magnitudes past 2^63 cannot be in any range given, so they stop the reading early.
  const uint64_t kLimit = uint64_t{1} << 63;
  uint64_t magnitude = 0;
  // Dividing the limit avoids overflow: in decimal, 922337203685477580 may still take an 8 but not
  // a 9.
  for (char c : text) {
    int d = DigitValue(c);
    if (d >= base || magnitude > (kLimit - d) / base) return false;
    magnitude = magnitude * base + static_cast<uint64_t>(d);
  }
  // 2^63 fits int64_t only when negative.
  if (!negative && magnitude == kLimit) return false;
  int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  if (value < lo || value > hi) return false;
  *out = value;
  return true;
}
