// The subcommands of vkmag-tool. Each handler gets the arguments from the subcommand's own
// name on (argv[0] is "pack", "list", ...) and returns the exit status: 0 done, 1 failed,
// 2 bad usage (after writing its usage line to standard error). `--help` anywhere among a
// handler's arguments prints its usage to standard output and returns 0.
//
// A new subcommand is one declaration here and one row of the table in main.cpp.
#pragma once

struct ToolCommand {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* help;  // one line: arguments, then what it does
};

// The archive: tools/archive_commands.cpp
int RunPack(int argc, char** argv);
int RunList(int argc, char** argv);
int RunExtract(int argc, char** argv);
int RunVerify(int argc, char** argv);
