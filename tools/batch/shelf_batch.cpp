/*
 * Runs one command over a folder of magazines by starting this same program again, one process per
 * magazine. The constructor strips -j, notes where the magazine and output arguments stand in
 * args_ and decides whether they name a shelf; Run uses those positions, so it belongs after
 * IsShelf has returned true. A magazine's index in the scan ties the work together: it is the
 * pool's job id, the name of the log and the way back to the magazine when its child ends.
 */
#include "batch/shelf_batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/integer.h"
#include "cli/cp437_text.h"
#include "cli/tool_error.h"
#include "files/output_file.h"
#include "process/child_process.h"
#include "shelf/shelf.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxJobs = 1024;
constexpr size_t kWhyLength = 100;

// One row of the closing table. status is the child's own, or 1 when its output folder could not
// be made, or kNotStarted when the pool could not start it.
struct Failure {
  std::string magazine;
  int status;
  std::string why;
};

// The last line a child printed that says something.
std::string LastLine(const std::string& log) {
  std::ifstream in(log, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) last = line;
  }
  if (last.size() > kWhyLength) last = last.substr(0, kWhyLength) + "...";
  return last;
}

// OUT/<relative> made folder by folder, so that a link inside it is refused; the path of the
// folder (for a file output, of the file's folder) to hand to the child.
bool MakeOutput(const std::string& out, const std::string& relative, bool file,
                std::string* error) {
  OutputFolder folder;
  if (!folder.Open(out, true, error)) return false;
  fs::path rel(relative);
  std::vector<std::string> parts;
  for (const fs::path& part : rel) parts.push_back(part.string());
  // A file's own name is not a folder to make: for 1994/05 with file set, just OUT/1994 is made
  // here.
  if (file && !parts.empty()) parts.pop_back();
  for (const std::string& part : parts) {
    if (part.empty() || part == "." || part == "..") continue;
    OutputFolder inner;
    if (!folder.OpenFolder(part, &inner, error)) return false;
    // The next part is opened from the folder now held, which is how the walk goes down one level
    // at a time.
    folder = std::move(inner);
  }
  return true;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

}  // namespace

ShelfBatch::ShelfBatch(const BatchCommand& command, int argc, char** argv) : command_(command) {
  std::vector<size_t> plain;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (i > 0 && (a == "-j" || a == "--jobs" || (a.rfind("-j", 0) == 0 && a.size() > 2))) {
      // -j8 carries its number with it; -j and --jobs take the next argument, and when there is
      // none the empty string fails to parse and ends as the usage problem.
      std::string n = a.size() > 2 && a[1] == 'j' ? a.substr(2) : (i + 1 < argc ? argv[++i] : "");
      if (!ParseInteger(n, IntegerForm::kDigits, 1, kMaxJobs, &jobs_)) {
        usage_ = ToolUsageError(command.name, std::string(command.name) +
                                                  ": -j takes a number of jobs from 1 to " +
                                                  std::to_string(kMaxJobs));
      }
      continue;
    }
    args_.push_back(a);
    if (i == 0) continue;
    if (std::find(command.valueOptions.begin(), command.valueOptions.end(), a) !=
            command.valueOptions.end() &&
        i + 1 < argc) {
      args_.push_back(argv[++i]);
      continue;
    }
    // Positions refer to args_, not argv: the two differ once a -j N has been dropped.
    if (a.rfind("--", 0) != 0) plain.push_back(args_.size() - 1);
  }
  // These pointers lead into the strings of args_, so they are taken after its last push_back;
  // growing args_ later would leave them dangling. Argc leaves out the closing null.
  for (std::string& a : args_) plainArgv_.push_back(a.data());
  plainArgv_.push_back(nullptr);
  if (plain.empty() || usage_) return;
  pathAt_ = plain[0];
  if (command.output && plain.size() > 1) outAt_ = plain[1];
  const std::string& path = args_[pathAt_];
  std::error_code ec;
  // outAt_ 0 means that no output was given, since args_[0] is the command. The scan runs just
  // when the tests before it pass, and a folder without magazines does not count as a shelf.
  shelf_ = fs::is_directory(path, ec) && !IsMagazineFolder(path) &&
           (!command.output || outAt_ != 0) && !ScanShelf(path, false).magazines.empty();
}

int ShelfBatch::Run() {
  const std::string command = command_.name;
  const ShelfScan shelf = ScanShelf(args_[pathAt_], false);
  const int jobs = jobs_ > 0 ? jobs_ : ProcessorCount();
  const std::string self = OwnProgramPath();
  if (self.empty()) return ToolFail(command + ": cannot find this program to run it again");
  std::string out, extension;
  if (command_.output) {
    out = args_[outAt_];
    if (command_.outputIsFile) {
      // tapes/all.webm gives out tapes/all and extension .webm, so magazine 1994/05 goes to
      // tapes/all/1994/05.webm; plain tapes stays as it is and gets .mp4.
      fs::path p(out);
      extension = p.has_extension() ? p.extension().string() : ".mp4";
      if (p.has_extension()) out = (p.parent_path() / p.stem()).string();
    }
  }
  const std::string logs = MakePrivateTempFolder("vkmag-batch");
  if (logs.empty()) return ToolFail(command + ": cannot make a folder for the jobs' logs");
  std::string error;

  const auto started = std::chrono::steady_clock::now();
  const bool progress = StandardErrorIsTerminal();
  const size_t total = shelf.magazines.size();
  std::vector<Failure> failures;
  size_t next = 0, done = 0;
  ChildPool pool;
  auto show = [&] {
    if (!progress) return;
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "\r%s: %zu/%zu done, %zu failed, %d running, %s   ", command.c_str(), done,
                 total, failures.size(), pool.Running(), Seconds(s).c_str());
  };
  // The log is read for its last line before it is removed, so logs do not pile up over a long
  // run.
  auto finish = [&](int id, int status) {
    ++done;
    if (status != 0) {
      const ShelfMagazine& m = shelf.magazines[static_cast<size_t>(id)];
      failures.push_back({m.relative, status, LastLine(logs + "/" + std::to_string(id) + ".log")});
    }
    std::error_code ec;
    fs::remove(logs + "/" + std::to_string(id) + ".log", ec);
  };
  while (next < total || pool.Running() > 0) {
    // A magazine that fails before its child starts takes up no slot, so the loop goes on to the
    // next one; it still counts in done, or the progress would stop short of total.
    while (next < total && pool.Running() < jobs) {
      const size_t id = next++;
      const ShelfMagazine& m = shelf.magazines[id];
      std::vector<std::string> child = args_;
      child.insert(child.begin(), self);
      // self now stands in front, so places are one higher than in args_: in export S OUT the
      // magazine is at 1 and the output at 2, in the child at 2 and 3.
      child[pathAt_ + 1] = m.folder;
      if (command_.output) {
        std::string where = (fs::path(out) / m.relative).string();
        if (command_.outputIsFile) where += extension;
        child[outAt_ + 1] = where;
        if (!MakeOutput(out, m.relative, command_.outputIsFile, &error)) {
          ++done;
          failures.push_back({m.relative, 1, error});
          continue;
        }
      }
      if (!pool.Start(static_cast<int>(id), child, logs + "/" + std::to_string(id) + ".log")) {
        ++done;
        failures.push_back({m.relative, kNotStarted, "could not be started"});
      }
    }
    int id = 0, status = 0;
    if (pool.Reap(false, &id, &status)) {
      finish(id, status);
      show();
      continue;
    }
    show();
    if (pool.Reap(true, &id, &status)) {
      finish(id, status);
      show();
    }
  }
  std::error_code ec;
  fs::remove_all(logs, ec);
  if (progress) std::fprintf(stderr, "\n");

  const double s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "%s: %zu magazines, %zu done, %zu failed (%s, %d jobs)\n", command.c_str(),
               total, total - failures.size(), failures.size(), Seconds(s).c_str(), jobs);
  if (failures.empty()) return 0;
  // Rows were added as children ended, in no fixed order; sorting by path makes the table easy to
  // compare between runs.
  std::sort(failures.begin(), failures.end(),
            [](const Failure& a, const Failure& b) { return a.magazine < b.magazine; });
  size_t width = 8;
  for (const Failure& f : failures) width = std::max(width, f.magazine.size());
  std::fprintf(stderr, "  %-*s  status  why\n", static_cast<int>(width), "magazine");
  for (const Failure& f : failures)
    std::fprintf(stderr, "  %-*s  %6d  %s\n", static_cast<int>(width),
                 TerminalText(f.magazine).c_str(), f.status, TerminalText(f.why).c_str());
  return 1;
}
