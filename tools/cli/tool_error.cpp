/*
 * Words failures and usage for standard error and hands back the status, 1 or 2, for a command to
 * return; only the handler set in UseToolkitFailures ends the process itself.
 */
#include "cli/tool_error.h"

#include <cstdlib>
#include <cstring>

#include "cli/commands.h"
#include "cli/cp437_text.h"
#include "cli/tool_print.h"
#include "resource/resource.h"

int ToolFail(const std::string& what) {
  ToolPrint(stderr, "vkmag-tool: %s\n", what.c_str());
  return 1;
}

void PrintToolUsage(const ToolCommand& command, std::FILE* out) {
  const char* prefix = "usage: ";
  for (const char* line = command.usage; *line;) {
    const char* end = std::strchr(line, '\n');
    size_t n = end ? static_cast<size_t>(end - line) : std::strlen(line);
    // Forms line up under the first; explanations keep their own indentation.
    ToolPrint(out, "%s%.*s\n", *line == ' ' ? "" : prefix, static_cast<int>(n), line);
    // Seven spaces, the width of "usage: ".
    prefix = "       ";
    line += n + (end ? 1 : 0);
  }
}

int ToolUsageError(const char* command, const std::string& problem) {
  if (!problem.empty()) ToolPrint(stderr, "vkmag-tool: %s\n", problem.c_str());
  if (const ToolCommand* c = FindToolCommand(command)) PrintToolUsage(*c, stderr);
  return 2;
}

void UseToolkitFailures(CResource& resources) {
  // The name may fill all kNameLength bytes without an ending zero, so its length is taken with
  // strnlen.
  resources.SetFatalHandler([](const char* name, const char* reason) {
    ToolFail(std::string("entry \"") + std::string(name, strnlen(name, kNameLength)) + "\" " +
             reason);
    std::fflush(stdout);
    std::exit(1);
  });
}
