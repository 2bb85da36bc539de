// vkmag-tool: one program, one subcommand per job.
#include <cstdio>
#include <cstring>

#include "toolkit_commands.h"

namespace {
// The run function's result becomes the process's exit status.
struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* summary;
};

// Both the dispatch in main and the usage text read this table, so a new row is enough to add a
// command.
const Command kCommands[] = {
    {"btm", RunBtm, "btm encode IN.png OUT.btm [--key] | btm decode IN.btm OUT.png [--key]"},
    {"font", RunFont, "font build FONT.ttf OUTBASE [...] | font preview BASE OUT.png"},
    {"doc", RunDoc, "doc build IN.txt OUT.vka [--fonts DIR] | doc dump IN.vka"},
    {"render", RunRender, "render MAGAZINE DOC PAGE OUT.png"},
    {"export", RunExport, "export MAGAZINE OUTDIR"},
    {"text", RunText, "text MAGAZINE"},
    {"check", RunCheck, "check MAGAZINE"},
};

int Usage() {
  std::fprintf(stderr, "usage: vkmag-tool COMMAND ...\n");
  for (const Command& c : kCommands) std::fprintf(stderr, "  %s\n", c.summary);
  return 2;
}
}  // namespace

// Names must match exactly, case included. The command's own name becomes its argv[0]: "vkmag-tool
// check M" calls RunCheck with argc 2 and argv "check", "M".
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
  return Usage();
}
