#include "cli/cp437_text.h"

#include "platform/console.h"

namespace {
constexpr char32_t kControlPictures[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
}  // namespace

char32_t GlyphCharacter(uint8_t code) {
  if (code < 32) return kControlPictures[code];
  if (code == 127) return 0x2302;
  return Cp437ToUnicode(code);
}

bool UnicodeToCp437(char32_t c, uint8_t* byte) {
  if (c < 0x80) {
    *byte = static_cast<uint8_t>(c);
    return true;
  }
  for (int code = 1; code < 256; ++code) {
    if ((code < 32 || code >= 127) && GlyphCharacter(static_cast<uint8_t>(code)) == c) {
      *byte = static_cast<uint8_t>(code);
      return true;
    }
  }
  return false;
}

bool NextUtf8(const std::string& text, size_t* at, char32_t* c) {
  size_t i = *at;
  unsigned char b = static_cast<unsigned char>(text[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + extra >= text.size()) return false;
  char32_t v = extra == 0 ? b : (b & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    unsigned char n = static_cast<unsigned char>(text[i + k]);
    if ((n & 0xC0) != 0x80) return false;
    v = (v << 6) | (n & 0x3F);
  }
  *at = i + 1 + extra;
  *c = v;
  return true;
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp437Text(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes)
    if (b != 0) AppendUtf8(&out, GlyphCharacter(b));
  return out;
}

std::string HtmlEscape(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}
