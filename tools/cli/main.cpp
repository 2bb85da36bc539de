// vkmag-tool: makes, inspects and exports VK magazines, one subcommand per table row.
#include <cstdio>
#include <cstring>
#include <new>

#include "cli/commands.h"
#include "cli/tool_error.h"
#include "cli/tool_print.h"
#include "files/output_file.h"
#include "platform/process_console.h"

namespace {

void PrintUsage(std::FILE* out) {
  ToolPrint(out, "usage: vkmag-tool COMMAND [ARGS...]   (vkmag-tool COMMAND --help)\n");
  ToolPrint(out, "commands:\n");
  for (const ToolCommand& command : ToolCommands())
    ToolPrint(out, "  %-8s %s\n", command.name, command.summary);
}

bool IsHelp(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// What every command's output goes through last: a result that did not reach standard
// output (a full disk, a closed pipe) is a failure, whatever the command thought.
int Finished(int status) {
  std::string error;
  if (!StandardOutputWritten(&error)) return ToolFail(error);
  return status;
}

int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const char* name = argv[1];
  if (IsHelp(name) || std::strcmp(name, "help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  if (std::strcmp(name, "--version") == 0) {
    ToolPrint(stdout, "vkmag-tool %s\n", VKMAG_VERSION);
    return 0;
  }
  const ToolCommand* command = FindToolCommand(name);
  if (!command) {
    ToolPrint(stderr, "vkmag-tool: unknown command \"%s\"\n", name);
    PrintUsage(stderr);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    if (IsHelp(argv[i])) {
      PrintToolUsage(*command, stdout);
      return 0;
    }
  }
  return command->run(argc - 1, argv + 1);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(false);
  // Outside input decides how much is allocated in many places; running out of memory on
  // any of them is a clear failure, never an abort.
  try {
    return Finished(Dispatch(argc, argv));
  } catch (const std::bad_alloc&) {
    return Finished(ToolFail("out of memory (the input asks for more than this machine has)"));
  }
}
