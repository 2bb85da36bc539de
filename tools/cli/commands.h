// The subcommands of vkmag-tool, as data: each row is the command's name, a one-line
// summary, its usage (one or more lines, each starting "vkmag-tool NAME") and its handler.
// main.cpp dispatches through the table, the overall usage lists it, and the manual page is
// generated from it.
//
// Handlers get the arguments from the subcommand's own name on (argv[0] is "pack", "list",
// ...) and return the exit status: 0 done, 1 failed, 2 bad usage. They never see `-h` or
// `--help`: main answers those for every command alike (the usage on standard output,
// status 0). Errors leave through cli/tool_error.h and nowhere else.
//
// A new subcommand is one declaration below and one row of the table in commands.cpp.
#pragma once

#include <span>

struct ToolCommand {
  const char* name;
  const char* summary;  // one line: what it does
  const char* usage;    // every form, one a line, without "usage: "; lines that start with
                        // a space explain the forms above them
  int (*run)(int argc, char** argv);
};

// Every command, in the order the usage lists them.
std::span<const ToolCommand> ToolCommands();
// The row named `name`, or null.
const ToolCommand* FindToolCommand(const char* name);

// The archive: archive/archive_commands.cpp
int RunPack(int argc, char** argv);
int RunList(int argc, char** argv);
int RunExtract(int argc, char** argv);
int RunVerify(int argc, char** argv);
// Pictures, fonts and documents: assets/cmd_*.cpp
int RunBtm(int argc, char** argv);
int RunFont(int argc, char** argv);
int RunDoc(int argc, char** argv);
// Whole magazines: magazine/cmd_*.cpp
int RunRender(int argc, char** argv);
int RunExport(int argc, char** argv);
int RunText(int argc, char** argv);
int RunCheck(int argc, char** argv);
// Magazines from source folders: magazine/cmd_build.cpp, magazine/cmd_new.cpp
int RunBuild(int argc, char** argv);
int RunNew(int argc, char** argv);
int RunTour(int argc, char** argv);
int RunPreview(int argc, char** argv);
// Many magazines at once: batch/cmd_shelf.cpp
int RunWebShelf(int argc, char** argv);
