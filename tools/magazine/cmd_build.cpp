// vkmag-tool build SRC OUT [--loose] [--quiet]
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "cli/cp437_text.h"
#include "cli/tool_error.h"
#include "cli/tool_print.h"
#include "magazine/magazine_build.h"
#include "resource/resource.h"

// Takes the source folder first and the output folder second, with options allowed anywhere among
// them. Returns 0 when the build succeeded and 1 when it failed; bad arguments return what
// ToolUsageError gives, before anything is built.
int RunBuild(int argc, char** argv) {
  BuildOptions options;
  options.progress = stderr;
  std::vector<const char*> paths;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    // Only a double dash marks an option, so "-x" is taken as a path.
    if (std::strcmp(argv[i], "--loose") == 0)
      options.loose = true;
    else if (std::strcmp(argv[i], "--quiet") == 0)
      quiet = true, options.progress = nullptr;
    else if (argv[i][0] == '-' && argv[i][1] == '-')
      return ToolUsageError("build", std::string("unknown option ") + argv[i]);
    else
      paths.push_back(argv[i]);
  }
  if (paths.size() != 2) return ToolUsageError("build");
  BuildReport report;
  bool ok = BuildMagazine(paths[0], paths[1], options, &report);
  // Printed even with --quiet and after a successful build, since a problem may be just a warning.
  for (const BuildProblem& p : report.problems)
    ToolPrint(stderr, "%s\n", (FormatProblem(p)).c_str());
  std::string where = std::string(paths[1]) +
                      (options.loose ? std::string("/data") : std::string("/") + kArchiveName);
  // Quiet mode adds a line only when the build failed without listing a problem, so a failure
  // still says something.
  if (quiet) {
    if (!ok && report.problems.empty())
      ToolPrint(stderr, "build: stopped without making %s\n", where.c_str());
  } else if (report.upToDate) {
    ToolPrint(stderr, "build: nothing changed, %s is up to date\n", where.c_str());
  } else if (ok) {
    ToolPrint(stderr, "build: %s written (%d %s made, %d unchanged) and checked sound\n",
              where.c_str(), report.made, report.made == 1 ? "entry" : "entries", report.kept);
  } else if (report.packed && !report.checked) {
    // Packed but not passed by check: the staged magazine was not published.
    ToolPrint(stderr, "build: %s\n",
              ("check found the problems above; " + std::string(paths[1]) + " is left as it was")
                  .c_str());
  } else {
    ToolPrint(stderr, "build: stopped by the problems above%s\n",
              report.packed ? ("; " + std::string(paths[1]) + " is left as it was").c_str() : "");
  }
  return ok ? 0 : 1;
}
