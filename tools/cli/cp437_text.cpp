/*
 * Converts between UTF-8, Unicode characters and code page 437 bytes, and prepares text for the
 * terminal and for HTML. GlyphCharacter is the one mapping from byte to character; UnicodeToCp437
 * searches it backwards, so the two directions cannot drift apart. NextUtf8 and AppendUtf8 do the
 * decoding and encoding for the rest.
 */
#include "cli/cp437_text.h"

#include "platform/console.h"

char32_t GlyphCharacter(uint8_t code) {
  return Cp437Glyph(code);
}

bool UnicodeToCp437(char32_t c, uint8_t* byte) {
  if (c < 0x80) {
    *byte = static_cast<uint8_t>(c);
    return true;
  }
  // Codes 32 to 126 are ASCII and were answered above. The lowest matching code wins; U+00E9 is
  // found at 0x82.
  for (int code = 1; code < 256; ++code) {
    if ((code < 32 || code >= 127) && GlyphCharacter(static_cast<uint8_t>(code)) == c) {
      *byte = static_cast<uint8_t>(code);
      return true;
    }
  }
  return false;
}

// The caller must keep *at below text.size(). On failure *at and *c are left alone, so a caller
// that goes on has to step past the byte itself.
bool NextUtf8(const std::string& text, size_t* at, char32_t* c) {
  size_t i = *at;
  unsigned char b = static_cast<unsigned char>(text[i]);
  // The lead byte's high bits give the number of bytes that follow; -1 marks a byte that cannot
  // start a character. C3 A9 has one more byte: 3 from the lead, shifted by 6, plus 0x29 gives
  // U+00E9.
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

std::string TerminalText(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[at]);
    // Decoding moves a copy, so a C1 control that decodes well but is refused still leaves `at` on
    // its first byte.
    size_t next = at;
    char32_t c = 0;
    if (b >= 0x80 && NextUtf8(text, &next, &c) && (c < 0x80 || c >= 0xA0)) {
      out.append(text, at, next - at);  // well-formed UTF-8 stays as it is
      at = next;
      continue;
    }
    // A control code, DEL, or a byte that is not UTF-8 (a name in code page 437): its
    // code page 437 picture. A C1 control's two bytes are each shown that way.
    if (b == '\n' || b == '\t' || (b >= 0x20 && b < 0x7F)) {
      out += static_cast<char>(b);
    } else {
      AppendUtf8(&out, GlyphCharacter(b));
    }
    ++at;
  }
  return out;
}

std::string HtmlEscape(const std::string& utf8) {
  std::string out;
  // Going byte by byte is enough, as the bytes of a multi-byte UTF-8 character are all 0x80 or
  // above.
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
