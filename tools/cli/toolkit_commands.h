// The toolkit's subcommands: each takes the arguments after its own name (argv[0] is the
// subcommand's name) and returns the process's exit status (0 done, 1 a fault in the data,
// 2 a usage error). They write results to standard output and progress to standard error.
#pragma once

int RunBtm(int argc, char** argv);     // btm encode|decode
int RunFont(int argc, char** argv);    // font build|preview
int RunDoc(int argc, char** argv);     // doc build|dump
int RunRender(int argc, char** argv);  // render MAGAZINE DOC PAGE OUT.png
int RunExport(int argc, char** argv);  // export MAGAZINE OUTDIR
int RunText(int argc, char** argv);    // text MAGAZINE
int RunCheck(int argc, char** argv);   // check MAGAZINE
int RunBuild(int argc, char** argv);   // build SRC OUT [--loose]
int RunNew(int argc, char** argv);     // new DIR

#include <cstring>

// `--help` anywhere among a command's arguments asks for its usage on standard output.
inline bool HelpAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) return true;
  return false;
}
