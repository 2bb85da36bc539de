/*
 * Formats a message of whatever length in memory, then writes it out through TerminalText.
 */
#include "cli/tool_print.h"

#include <cstdarg>
#include <vector>

#include "cli/cp437_text.h"

void ToolPrint(std::FILE* out, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // The measuring call uses up args, so the call that fills the buffer needs its own copy.
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::vector<char> text(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  ToolPrintText(out, std::string(text.data(), n > 0 ? static_cast<size_t>(n) : 0));
}

void ToolPrintText(std::FILE* out, const std::string& text) {
  const std::string shown = TerminalText(text);
  std::fwrite(shown.data(), 1, shown.size(), out);
}
