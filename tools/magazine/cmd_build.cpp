// vkmag-tool build SRC OUT [--loose]
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/toolkit_commands.h"
#include "magazine/magazine_build.h"

namespace {
int Usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: vkmag-tool build SRC OUT [--loose]\n"
               "  makes the magazine described by SRC/magazine.ini into OUT/vk_nerol.dat\n"
               "  (--loose: into OUT/data/), then checks it; only what changed is made again\n");
  return out == stderr ? 2 : 0;
}
}  // namespace

int RunBuild(int argc, char** argv) {
  if (HelpAsked(argc, argv)) return Usage(stdout);
  BuildOptions options;
  options.progress = stderr;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--loose") == 0)
      options.loose = true;
    else if (argv[i][0] == '-' && argv[i][1] == '-')
      return Usage();
    else
      paths.push_back(argv[i]);
  }
  if (paths.size() != 2) return Usage();
  BuildReport report;
  bool ok = BuildMagazine(paths[0], paths[1], options, &report);
  for (const BuildProblem& p : report.problems)
    std::fprintf(stderr, "%s\n", FormatProblem(p).c_str());
  std::string where = std::string(paths[1]) + (options.loose ? "/data" : "/vk_nerol.dat");
  if (report.upToDate) {
    std::fprintf(stderr, "build: nothing changed, %s is up to date\n", where.c_str());
  } else if (ok) {
    std::fprintf(stderr, "build: %s written (%d %s made, %d unchanged) and checked sound\n",
                 where.c_str(), report.made, report.made == 1 ? "entry" : "entries", report.kept);
  } else {
    std::fprintf(
        stderr, "build: %s\n",
        report.packed ? "check found the problems above" : "stopped by the problems above");
  }
  return ok ? 0 : 1;
}
