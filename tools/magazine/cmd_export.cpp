// vkmag-tool export MAGAZINE OUTDIR [--live ...] | text MAGAZINE | check MAGAZINE
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/shelf_batch.h"
#include "cli/commands.h"
#include "cli/cp437_text.h"
#include "cli/tool_error.h"
#include "cli/tool_print.h"
#include "magazine/entry_guide.h"
#include "magazine/export_folder.h"
#include "magazine/live_export.h"
#include "magazine/magazine_check.h"
#include "magazine/magazine_export.h"

namespace {
// Shared by the export, text and check commands. It prints the failure itself, with the command's
// name in front, so a caller that gets false only has to return 1.
bool OpenMagazine(const char* command, const char* path, MagazineSource* source) {
  std::string error;
  if (source->Open(path, &error)) return true;
  ToolFail(std::string(command) + ": " + error);
  return false;
}

// The static edition, then with `live` the reader's beside it; false with `error` the
// message to print.
bool ExportEditions(MagazineSource& source, MagazineIndex& magazine, const std::string& path,
                    const std::string& outDir, bool live, bool single, LiveExportOptions* options,
                    std::string* error) {
  // The static edition goes first and already carries the link to the reader's page when one will
  // follow. That link is relative, so "live/index.html" has to agree with the folder name joined
  // to outDir below. The comma expression sets the message and then yields false.
  if (!ExportMagazine(magazine, outDir, stderr, error, live ? "live/index.html" : ""))
    return *error = "export: " + *error, false;
  ToolPrint(stderr, "export: %s/index.html written\n", outDir.c_str());
  if (!live) return true;
  // The caller has filled in options->webBuild by now; the rest is set here. With OUTDIR "site"
  // the reader goes to site/live and the single file to site/live.html.
  options->magazinePath = path;
  options->outDir = outDir + "/live";
  if (single) options->singleFile = outDir + "/live.html";
  options->title = source.Title();
  if (!ExportLiveEdition(source, *options, error))
    return *error = "export --live: " + *error, false;
  ToolPrint(stderr, "export: %s/index.html written (the reader, for any static web server)\n",
            options->outDir.c_str());
  if (single) ToolPrint(stderr, "export: %s written (one file)\n", options->singleFile.c_str());
  return true;
}
}  // namespace

// export MAGAZINE OUTDIR [--live [--single-file] [--web DIR]]: the static edition in OUTDIR;
// --live adds the reader itself beside it in OUTDIR/live/ (and OUTDIR/live.html, one file
// that works from the disk, with --single-file).
int RunExport(int argc, char** argv) {
  // --web is named here because it is the one option parsed below that takes the next word as its
  // value.
  ShelfBatch batch({"export", {"--web"}, true, false}, argc, argv);
  if (batch.UsageProblem()) return batch.UsageProblem();
  if (batch.IsShelf()) return batch.Run();
  // A single magazine is left. The loop below reads the arguments as the batch hands them back,
  // not as they were passed in.
  argc = batch.Argc();
  argv = batch.Argv();
  std::vector<std::string> plain;
  bool live = false, single = false;
  std::string web;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--live") {
      live = true;
    } else if (a == "--single-file") {
      single = true;
    } else if (a == "--web" && i + 1 < argc) {
      // A --web that ends the line fails the i + 1 test, falls to the next branch and is answered
      // as a usage error.
      web = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      return ToolUsageError("export");
    } else {
      plain.push_back(a);
    }
  }
  // --single-file and --web only shape the live edition, so either one without --live is refused
  // rather than ignored. An empty --web value counts as not given.
  if (plain.size() != 2 || ((single || !web.empty()) && !live)) return ToolUsageError("export");
  const std::string& path = plain[0];
  const std::string& outDir = plain[1];
  MagazineSource source;
  if (!OpenMagazine("export", path.c_str(), &source)) return 1;
  LiveExportOptions options;
  // The web build is looked for before the output folder is checked or written, so an export that
  // lacks it stops with no static half left behind.
  if (live) {
    options.webBuild = WebBuildFolder(web);
    if (options.webBuild.empty())
      return ToolFail(
          "export: --live needs the reader's web build (vkmag.wasm and its page), and this "
          "vkmag-tool has none at hand: run `make web` in vkmag's source and name its "
          "build-web/ with --web DIR (or VKMAG_WEB_BUILD)");
  }
  MagazineIndex magazine(source);
  std::string error;
  // This has to come before ExportEditions, which starts writing into outDir at once.
  if (!CheckExportFolder(outDir, &error)) return ToolFail("export: " + error);
  const bool written =
      ExportEditions(source, magazine, path, outDir, live, single, &options, &error);
  // What was written is the export's, a part-written folder too, so the export can be run
  // again into it.
  std::string recordError;
  // With an error_code a failed lookup reads as "not a directory" instead of throwing.
  std::error_code ec;
  // The order of the tests matters. RecordExportFolder runs whenever the folder exists, even after
  // a failed export, and `written` comes last so that it only decides which error is reported:
  // after a failed export, that failure is printed and a recording problem is dropped.
  if (std::filesystem::is_directory(outDir, ec) && !RecordExportFolder(outDir, &recordError) &&
      written)
    return ToolFail("export: " + recordError);
  // ExportEditions has already put "export: " or "export --live: " in front of its message.
  return written ? 0 : ToolFail(error);
}

int RunText(int argc, char** argv) {
  if (argc != 2) return ToolUsageError("text");
  MagazineSource source;
  if (!OpenMagazine("text", argv[1], &source)) return 1;
  MagazineIndex magazine(source);
  // The whole text is built in memory first, then printed to stdout in one call.
  std::string text = MagazineText(magazine);
  ToolPrintText(stdout, text);
  return 0;
}

int RunCheck(int argc, char** argv) {
  ShelfBatch batch({"check", {}, false, false}, argc, argv);
  if (batch.UsageProblem()) return batch.UsageProblem();
  if (batch.IsShelf()) return batch.Run();
  argc = batch.Argc();
  argv = batch.Argv();
  // --quiet counts only as the word after the magazine. The argc test stands first so that argv[2]
  // is read only when it exists.
  bool quiet = argc == 3 && std::strcmp(argv[2], "--quiet") == 0;
  if (argc != 2 && !quiet) return ToolUsageError("check");
  MagazineSource source;
  if (!OpenMagazine("check", argv[1], &source)) return 1;
  MagazineIndex magazine(source);
  std::vector<std::string> problems = CheckMagazine(magazine);
  // Stays true while every problem is a warning: two warnings print two lines and still exit 0,
  // while one other problem makes the exit status 1.
  bool sound = true;
  for (const std::string& p : problems) {
    // The explained text is only for printing; the warning test below reads the plain line.
    ToolPrint(stdout, "%s\n", ExplainCheckProblem(p).c_str());
    sound = sound && IsCheckWarning(p);
  }
  // --quiet drops just this closing verdict. Problems are printed to stdout either way, and the
  // verdict goes to stderr, apart from them.
  if (sound && !quiet) ToolPrint(stderr, "check: %s is sound\n", argv[1]);
  return sound ? 0 : 1;
}
