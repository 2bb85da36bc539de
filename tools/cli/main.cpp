// vkmag-tool: makes, inspects and exports VK magazines, one subcommand per table row.
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "cli/toolkit_commands.h"

namespace {

const ToolCommand kCommands[] = {
    {"pack", RunPack, "ARCHIVE FILE...             build an archive from files"},
    {"list", RunList, "ARCHIVE                     show the entries of an archive"},
    {"extract", RunExtract, "ARCHIVE [NAME...] [-C DIR]  write entries out as files"},
    {"verify", RunVerify, "ARCHIVE                     read and unpack every entry"},
    {"btm", RunBtm, "encode IN.png OUT.btm [--key|--key-colour RRGGBB] | decode IN.btm OUT.png"},
    {"font", RunFont, "build FONT.ttf OUTBASE [...] | preview BASE OUT.png"},
    {"doc", RunDoc, "build IN.txt OUT.vka [--fonts DIR] | dump IN.vka"},
    {"render", RunRender, "MAGAZINE DOC PAGE OUT.png   draw the main screen showing a page"},
    {"export", RunExport, "MAGAZINE OUTDIR             static HTML edition of every page"},
    {"text", RunText, "MAGAZINE                    the text of every page in reading order"},
    {"check", RunCheck, "MAGAZINE                    everything the reader asks for is sound"},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: vkmag-tool COMMAND [ARGS...]   (vkmag-tool COMMAND --help)\n");
  std::fprintf(out, "commands:\n");
  for (const ToolCommand& command : kCommands) {
    std::fprintf(out, "  %-8s %s\n", command.name, command.help);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0 ||
      std::strcmp(name, "help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  if (std::strcmp(name, "--version") == 0) {
    std::printf("vkmag-tool %s\n", VKMAG_VERSION);
    return 0;
  }
  for (const ToolCommand& command : kCommands) {
    if (std::strcmp(name, command.name) == 0) return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "vkmag-tool: unknown command \"%s\"\n", name);
  PrintUsage(stderr);
  return 2;
}
