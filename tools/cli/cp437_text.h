// Code page 437 text for the toolkit: authors write UTF-8, the magazine holds code page 437.
#pragma once

#include <cstdint>
#include <string>

// The character a font shows for a code: code page 437, with the classic pictures for the
// control codes 1-31 and 127 (0 is blank), since a glyph sheet has a cell for every byte.
char32_t GlyphCharacter(uint8_t code);
// One Unicode character to its code page 437 byte (ASCII as itself, 0x80-0xFF from the
// table, the pictures of the control codes included); false when it has none.
bool UnicodeToCp437(char32_t c, uint8_t* byte);
// Decodes one UTF-8 character at text[*at], moving *at on; false for a malformed sequence.
bool NextUtf8(const std::string& text, size_t* at, char32_t* c);
void AppendUtf8(std::string* out, char32_t c);
// Code page 437 bytes as UTF-8 text (every byte through GlyphCharacter, 0 dropped).
std::string Cp437Text(const std::string& bytes);
// A line for the terminal, whatever it holds: well-formed UTF-8 (a path, a message) as it
// is, LF and TAB as they are; every control code, DEL, C1 control and byte that is not
// UTF-8 (a name in code page 437) as its code page 437 picture, so nothing printed can drive
// the terminal.
std::string TerminalText(const std::string& text);
// &, <, >, " escaped for HTML.
std::string HtmlEscape(const std::string& utf8);
