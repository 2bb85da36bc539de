// vkmag-tool tour MAGAZINE OUT.mp4 [--seconds-per-page N] [--no-intro] [--scale N]
//                                  [--scaling MODE]
// Writes a walk-through script beside the video (OUT.script) and records it with the reader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/shell_quote.h"
#include "batch/shelf_batch.h"
#include "cli/commands.h"
#include "cli/tool_error.h"
#include "cli/tool_print.h"
#include "files/output_file.h"
#include "magazine/reader_program.h"
#include "magazine/tour.h"
#include "process/stop_signals.h"

namespace fs = std::filesystem;

int RunTour(int argc, char** argv) {
  // The three options listed are those that take a value in the loop below.
  ShelfBatch batch({"tour", {"--seconds-per-page", "--scale", "--scaling"}, true, true}, argc,
                   argv);
  if (batch.UsageProblem()) return batch.UsageProblem();
  if (batch.IsShelf()) return batch.Run();
  argc = batch.Argc();
  argv = batch.Argv();
  std::string magazinePath, out, scale, scaling;
  bool scriptOnly = false;
  TourOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next word as an option's value and moves i past it, so the loop doesn't read it
    // again. At the end of the line it returns false and leaves both *v and i alone.
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--no-intro") {
      options.intro = false;
    } else if (a == "--script-only") {
      scriptOnly = true;
    } else if (a == "--seconds-per-page") {
      // strtod leaves end at the first character it didn't use, so "2.5s" is refused for its "s".
      // An empty value parses as 0 and fails the range test. That test is written as a negated "in
      // range" so that "nan", for which every comparison is false, is refused too.
      char* end = nullptr;
      if (!value(&v) || (options.secondsPerPage = std::strtod(v.c_str(), &end), *end) ||
          !(options.secondsPerPage > 0 && options.secondsPerPage <= 600))
        return ToolUsageError("tour",
                              "tour: --seconds-per-page takes a number of seconds up to 600");
    } else if (a == "--scale") {
      // The scale and the scaling mode are kept as typed and handed to the reader; this command
      // doesn't check what they say.
      if (!value(&scale)) return ToolUsageError("tour", "tour: --scale needs a number");
    } else if (a == "--scaling") {
      if (!value(&scaling)) return ToolUsageError("tour", "tour: --scaling needs a mode");
    } else if (a.rfind("--", 0) == 0) {
      return ToolUsageError("tour", "tour: unknown option " + a);
    } else if (magazinePath.empty()) {
      // The first plain word is the magazine, the second the video, and a third is a usage error.
      magazinePath = a;
    } else if (out.empty()) {
      out = a;
    } else {
      return ToolUsageError("tour");
    }
  }
  // `out` is filled only after magazinePath, so this one test catches both a missing video name
  // and a missing magazine.
  if (out.empty()) return ToolUsageError("tour");

  MagazineSource magazine;
  std::string error;
  if (!magazine.Open(magazinePath, &error)) return ToolFail("tour: " + error);
  MagazineIndex index(magazine);
  TourPlan plan;
  // The plan is made before any file is written, so a magazine that can't be toured leaves no
  // script behind.
  if (!PlanTour(index, options, &plan, &error)) return ToolFail("tour: " + error);

  // The reader takes the magazine's folder.
  std::string folder = magazinePath;
  // Given the path of a file, the folder that holds it is used.
  if (fs::is_regular_file(folder)) folder = fs::path(folder).parent_path().string();
  // A bare file name has an empty parent path, which stands for the current folder.
  if (folder.empty()) folder = ".";
  // Only the last extension is replaced: out/tour.mp4 gives out/tour.script.
  const std::string scriptPath = (fs::path(out).replace_extension(".script")).string();
  // The lens stands still so that each page is seen as it was laid out.
  std::vector<std::string> reader = {ReaderPath(), "--headless", "--dir", folder,   "--script",
                                     scriptPath,   "--record",   out,     "/noanim"};
  // The plan was made with options.intro as well, so the script and the reader agree on whether
  // the intro plays.
  if (!options.intro) reader.push_back("/nointro");
  if (!scale.empty()) reader.insert(reader.end(), {"--scale", scale});
  if (!scaling.empty()) reader.insert(reader.end(), {"--scaling", scaling});
  std::string arguments;
  // Builds the command line shown in the script's header. It starts at 1 to leave out the reader's
  // own path, for which the header says plain "vkmag". Options go in bare and values are quoted,
  // so that a folder with a space in its name remains one argument.
  for (size_t i = 1; i < reader.size(); ++i)
    arguments +=
        " " + (reader[i].rfind("--", 0) == 0 || reader[i] == "/noanim" || reader[i] == "/nointro"
                   ? reader[i]
                   : ShellQuote(reader[i]));
  const std::string header =
      ScriptComment("vkmag-tool tour of " + magazinePath + "; record it again with") +
      ScriptComment("vkmag" + arguments);
  OutputFolder beside;
  const fs::path scriptFile(scriptPath);
  // A script path without a folder part has an empty parent, so "." is opened instead.
  const std::string besideName =
      scriptFile.parent_path().empty() ? "." : scriptFile.parent_path().string();
  // The script must be on disk before the reader starts, since the reader is given its path.
  if (!beside.Open(besideName, false, &error) ||
      !beside.Write(scriptFile.filename().string(), header + plan.script, &error))
    return ToolFail("tour: cannot write " + error);

  // --script-only stops here with the script written. The video's name has then served only to
  // name the script.
  if (scriptOnly) {
    ToolPrint(stderr, "vkmag-tool: tour: %d pages and %d songs in %s\n", plan.pagesShown,
              plan.songsPlayed, scriptPath.c_str());
    return 0;
  }
  // The reader's closing text is not part of the tour. A signal that stops the tour stops
  // the reader, which finishes the recording; the tour then ends by that signal too.
  const ProgramEnd end = RunProgram(reader, "/dev/null");
  if (!end.started) return ToolFail("tour: cannot run the reader " + reader[0]);
  // Either the reader was ended by a signal or this program caught one. When both happened, the
  // reader's signal is the one reported and passed on.
  if (end.signal != 0 || StopSignals::Caught() != 0) {
    const int signal = end.signal != 0 ? end.signal : StopSignals::Caught();
    ToolPrint(stderr, "vkmag-tool: tour: stopped by %s; %s holds what was recorded\n",
              StopSignals::Name(signal).c_str(), out.c_str());
    EndBySignal(signal);
  }
  // The reader has said what went wrong.
  if (end.exitStatus != 0) return 1;
  ToolPrint(stderr, "vkmag-tool: tour: %d pages and %d songs recorded to %s (script %s)\n",
            plan.pagesShown, plan.songsPlayed, out.c_str(), scriptPath.c_str());
  return 0;
}
