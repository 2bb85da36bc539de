// vkmag-tool tour MAGAZINE OUT.mp4 [--seconds-per-page N] [--no-intro] [--scale N]
//                                  [--scaling MODE]
// Writes a walk-through script beside the video (OUT.script) and records it with the reader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/file_util.h"
#include "cli/toolkit_commands.h"
#include "magazine/tour.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: vkmag-tool tour MAGAZINE OUT.mp4|.webm|.mkv [--seconds-per-page N] [--no-intro]\n"
    "                       [--scale N] [--scaling sharp|integer|nearest]\n";

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The reader that came with this toolkit: beside it, or VKMAG_READER.
std::string ReaderPath() {
  if (const char* own = std::getenv("VKMAG_READER")) return own;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return (self.parent_path() / "vkmag").string();
  return "vkmag";
}

}  // namespace

int RunTour(int argc, char** argv) {
  if (HelpAsked(argc, argv)) return std::fputs(kUsage, stdout), 0;
  std::string magazinePath, out, scale, scaling;
  TourOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--no-intro") {
      options.intro = false;
    } else if (a == "--seconds-per-page") {
      char* end = nullptr;
      if (!value(&v) || (options.secondsPerPage = std::strtod(v.c_str(), &end), *end) ||
          !(options.secondsPerPage > 0 && options.secondsPerPage <= 600))
        return std::fprintf(stderr,
                            "tour: --seconds-per-page takes a number of seconds up to 600\n%s",
                            kUsage),
               2;
    } else if (a == "--scale") {
      if (!value(&scale)) return std::fputs(kUsage, stderr), 2;
    } else if (a == "--scaling") {
      if (!value(&scaling)) return std::fputs(kUsage, stderr), 2;
    } else if (a.rfind("--", 0) == 0) {
      return std::fprintf(stderr, "tour: unknown option %s\n%s", a.c_str(), kUsage), 2;
    } else if (magazinePath.empty()) {
      magazinePath = a;
    } else if (out.empty()) {
      out = a;
    } else {
      return std::fputs(kUsage, stderr), 2;
    }
  }
  if (out.empty()) return std::fputs(kUsage, stderr), 2;

  MagazineSource magazine;
  std::string error;
  if (!magazine.Open(magazinePath, &error))
    return std::fprintf(stderr, "tour: %s\n", error.c_str()), 1;
  MagazineIndex index(magazine);
  TourPlan plan;
  if (!PlanTour(index, options, &plan, &error))
    return std::fprintf(stderr, "tour: %s\n", error.c_str()), 1;

  // The reader takes the magazine's folder.
  std::string folder = magazinePath;
  if (fs::is_regular_file(folder)) folder = fs::path(folder).parent_path().string();
  if (folder.empty()) folder = ".";
  const std::string scriptPath = (fs::path(out).replace_extension(".script")).string();
  // The lens stands still so that each page is seen as it was laid out.
  std::string arguments = " --headless --dir " + Quote(folder) + " --script " + Quote(scriptPath) +
                          " --record " + Quote(out) + " /noanim";
  if (!options.intro) arguments += " /nointro";
  if (!scale.empty()) arguments += " --scale " + Quote(scale);
  if (!scaling.empty()) arguments += " --scaling " + Quote(scaling);
  const std::string header =
      "# vkmag-tool tour of " + magazinePath + "; record it again with\n# vkmag" + arguments + "\n";
  if (!WriteTextFile(scriptPath, header + plan.script))
    return std::fprintf(stderr, "tour: cannot write %s\n", scriptPath.c_str()), 1;

  std::string command = Quote(ReaderPath()) + arguments;
  // The reader's closing text is not part of the tour.
  command += " > /dev/null";
  const int status = std::system(command.c_str());
  if (status != 0) return 1;
  std::fprintf(stderr, "tour: %d pages and %d songs recorded to %s (script %s)\n", plan.pagesShown,
               plan.songsPlayed, out.c_str(), scriptPath.c_str());
  return 0;
}
