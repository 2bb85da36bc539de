// The toolkit's one way of printing for a person: formatted as printf formats, then through
// TerminalText (cli/cp437_text.h), so that no file name, entry name or magazine text in it
// can drive the terminal. Every message of every command, and every text a command prints
// from a magazine, goes through here.
#pragma once

#include <cstdio>
#include <string>

void ToolPrint(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// `text` as it is, but for the control codes TerminalText shows as pictures.
void ToolPrintText(std::FILE* out, const std::string& text);
