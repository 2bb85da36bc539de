// vkmag-tool shelf SHELF OUT [-j N] [--web DIR]: the web shelf (batch/web_shelf.h).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "base/integer.h"
#include "batch/web_shelf.h"
#include "cli/commands.h"
#include "cli/cp437_text.h"
#include "cli/tool_error.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "magazine/live_export.h"
#include "magazine/reader_program.h"
#include "process/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMagazinesFolder[] = "m";
// Written last into a magazine's folder, so its presence means that the other files are there;
// later runs reuse a folder on the strength of it.
constexpr char kCompleteMark[] = "complete";
constexpr char kPartSuffix[] = ".part";

// Accepts exactly 16 lowercase hex digits. Prune relies on this to leave alone anything whose name
// is not of that form.
bool IsHashName(const std::string& s) {
  if (s.size() != 16) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct Job {
  // An index into the scan's magazines, which also keys the pending map and names the cover's
  // temporary files.
  size_t magazine;
  bool cover;  // else the editions
};

struct Pending {
  // Must equal the number of jobs queued for a magazine: its editions and its cover.
  int jobsLeft = 2;
  bool failed = false;
  std::string why;
};

// Every live edition carries the same reader (its .wasm alone is megabytes): each file of it
// in `live` that is byte for byte the one kept in `shared` becomes a hard link to that one,
// so a shelf of a thousand magazines holds the reader once. A file that differs (another
// web build) stays as it is; the first one seen is kept as the shared copy.
void ShareReaderFiles(const fs::path& live, const fs::path& shared) {
  static const char* const kReaderFiles[] = {"vkmag.wasm", "vkmag.js", "vkmag-page.js",
                                             "vkmag.css"};
  std::error_code ec;
  fs::create_directories(shared, ec);
  for (const char* name : kReaderFiles) {
    const fs::path own = live / name, kept = shared / name;
    // is_regular_file follows symbolic links, so links have to be ruled out separately.
    if (!fs::is_regular_file(own, ec) || fs::is_symlink(own, ec)) continue;
    if (!fs::exists(kept, ec)) {
      fs::create_hard_link(own, kept, ec);
      continue;
    }
    // The whole contents are compared, each file read with a 64 MiB limit. If either cannot be
    // read, the edition simply keeps its own file.
    std::vector<uint8_t> a, b;
    std::string why;
    if (!ReadRegularFile(own.string(), 64u << 20, &a, &why) ||
        !ReadRegularFile(kept.string(), 64u << 20, &b, &why) || a != b)
      continue;
    // A hard link cannot be made over an existing name, so it is made beside the file and renamed
    // onto it. If linking fails, the edition's own file is still in place.
    const fs::path next = live / (std::string(name) + kPartSuffix);
    fs::remove(next, ec);
    fs::create_hard_link(kept, next, ec);
    if (!ec) fs::rename(next, own, ec);
    if (ec) fs::remove(next, ec);
  }
}

// Removes what belongs to magazines no longer on the shelf, and unfinished folders.
void Prune(const std::string& folder, const std::map<std::string, bool>& kept) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string hash = name;
    // The comparison is strict, so a name that is nothing but the suffix does not count as a part.
    const bool part =
        hash.size() > std::strlen(kPartSuffix) &&
        hash.compare(hash.size() - std::strlen(kPartSuffix), std::string::npos, kPartSuffix) == 0;
    if (part) hash.resize(hash.size() - std::strlen(kPartSuffix));
    // Separate from ec, so that a folder that cannot be removed does not end the walk.
    std::error_code kind;
    if (!IsHashName(hash) || it->is_symlink(kind)) continue;
    // A part goes even when its magazine is on the shelf, since it is made afresh; a finished
    // folder goes only when its hash is no longer kept.
    if (part || !kept.count(hash)) fs::remove_all(it->path(), kind);
  }
}

}  // namespace

// Works in phases: read the arguments, scan the shelf, pick what has to be made, run two child
// processes per magazine, then build the index from the finished folders on disk. A magazine that
// fails does not stop the others, but makes the result 1.
int RunWebShelf(int argc, char** argv) {
  std::vector<std::string> plain;
  std::string web;
  int jobs = ProcessorCount();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A --web with nothing after it fails this test and ends up as an unknown option below.
    if (a == "--web" && i + 1 < argc) {
      web = argv[++i];
    } else if (a == "-j" || a == "--jobs") {
      if (i + 1 >= argc || !ParseInteger(argv[++i], IntegerForm::kDigits, 1, 1024, &jobs))
        return ToolUsageError("shelf", "shelf: -j takes a number of jobs from 1 to 1024");
    } else if (a.rfind("-", 0) == 0) {
      return ToolUsageError("shelf", "shelf: unknown option " + a);
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() != 2) return ToolUsageError("shelf");
  const std::string& shelfPath = plain[0];
  const std::string& outPath = plain[1];
  const std::string webBuild = WebBuildFolder(web);
  if (webBuild.empty())
    return ToolFail("shelf: the live editions need the web build (make web), or --web DIR");
  const ShelfScan scan = ScanShelf(shelfPath);
  if (scan.magazines.empty()) return ToolFail("shelf: " + shelfPath + " holds no magazine");

  std::string error;
  OutputFolder out, magazines;
  if (!out.Open(outPath, true, &error) || !out.OpenFolder(kMagazinesFolder, &magazines, &error))
    return ToolFail("shelf: " + error);
  const std::string mFolder = magazines.Path();
  const std::string work = MakePrivateTempFolder("vkmag-shelf");
  if (work.empty()) return ToolFail("shelf: cannot make a folder for the covers");

  // What is made: each magazine not yet complete under its hash, once even when the shelf
  // holds it twice.
  std::map<std::string, bool> onShelf;
  std::vector<size_t> toMake;
  std::map<size_t, Pending> pending;
  size_t reused = 0;
  for (size_t i = 0; i < scan.magazines.size(); ++i) {
    const ShelfMagazine& m = scan.magazines[i];
    // A magazine without a hash has no folder name, so it is passed over here and again in the
    // index. For duplicates the first copy in the scan is the one used.
    if (m.hash.empty() || onShelf.count(m.hash)) continue;
    onShelf[m.hash] = true;
    std::error_code ec;
    // The mark alone decides; the folder's contents are not compared, as the hash already names
    // the magazine.
    if (fs::is_regular_file(fs::path(mFolder) / m.hash / kCompleteMark, ec)) {
      ++reused;
      continue;
    }
    toMake.push_back(i);
  }
  // Has to run before any job starts, because it deletes every part folder, and the jobs write
  // into folders of just those names.
  Prune(mFolder, onShelf);

  const auto started = std::chrono::steady_clock::now();
  const bool progress = StandardErrorIsTerminal();
  const std::string self = OwnProgramPath();
  std::vector<Job> queue;
  for (size_t i : toMake) {
    queue.push_back({i, false});
    queue.push_back({i, true});
    pending[i] = Pending{};
  }
  // Jobs are taken from the back, so reversing yields shelf order, with a magazine's editions
  // ahead of its cover.
  std::reverse(queue.begin(), queue.end());
  std::vector<std::pair<std::string, std::string>> failures;  // path, why
  size_t made = 0;
  ChildPool pool;
  std::map<int, Job> running;
  int nextId = 0;
  // The part lies beside the final folder, so finishing it is a rename within one folder.
  auto partOf = [&](size_t i) { return mFolder + "/" + scan.magazines[i].hash + kPartSuffix; };
  auto shotOf = [&](size_t i) { return work + "/" + std::to_string(i) + ".png"; };
  // Runs once per magazine, after both of its jobs have ended, and either moves the part into
  // place or removes it and records why.
  auto complete = [&](size_t i) {
    const ShelfMagazine& m = scan.magazines[i];
    Pending& p = pending[i];
    std::string why;
    OutputFolder part;
    std::vector<uint8_t> cover;
    // The chain stops at its first failure and the mark comes last, so a folder that lacks a file
    // never receives the mark.
    if (!p.failed && (!ReadRegularFile(shotOf(i), 16u << 20, &cover, &why) ||
                      !part.Open(partOf(i), false, &why) || !part.Write("cover.png", cover, &why) ||
                      !part.Write("text.tsv", FormatTextFile(ReadMagazinePages(m.folder)), &why) ||
                      !part.Write(kCompleteMark, std::string("vkmag shelf\n"), &why)))
      p.failed = true, p.why = why;
    std::error_code ec;
    const fs::path final = fs::path(mFolder) / m.hash;
    if (!p.failed) ShareReaderFiles(fs::path(partOf(i)) / "live", fs::path(out.Path()) / "reader");
    if (!p.failed) {
      // A rename cannot replace a folder that has contents. Whatever is here had no mark, or the
      // magazine would not have been queued.
      fs::remove_all(final, ec);
      fs::rename(partOf(i), final, ec);
      if (ec) p.failed = true, p.why = ec.message();
    }
    // Tested again because the rename above may have failed too.
    if (p.failed) {
      fs::remove_all(partOf(i), ec);
      failures.emplace_back(m.relative, p.why);
    }
    // Counts finished magazines, failed ones included; the closing summary subtracts the failures.
    ++made;
  };
  auto show = [&] {
    if (!progress) return;
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "\rshelf: %zu/%zu made, %zu kept, %zu failed, %.1f s   ", made,
                 toMake.size(), reused, failures.size(), s);
  };
  auto finish = [&](int id, int status) {
    // Copied, because the erase on the next line destroys the map's entry.
    const Job job = running[id];
    running.erase(id);
    Pending& p = pending[job.magazine];
    // The first reason is kept when both jobs fail.
    if (status != 0 && !p.failed) {
      p.failed = true;
      p.why = job.cover ? "the reader could not draw its main screen (status " +
                              std::to_string(status) + ")"
                        : "export failed (status " + std::to_string(status) + ")";
    }
    // Failed jobs count down as well; otherwise complete would never run and the part would stay
    // behind.
    if (--p.jobsLeft == 0) complete(job.magazine);
    show();
  };
  // Each round fills the free places up to `jobs`, then collects one ended child, until nothing is
  // queued or running.
  while (!queue.empty() || pool.Running() > 0) {
    while (!queue.empty() && pool.Running() < jobs) {
      const Job job = queue.back();
      queue.pop_back();
      const ShelfMagazine& m = scan.magazines[job.magazine];
      const int id = nextId++;
      std::vector<std::string> args;
      if (job.cover) {
        const std::string script = work + "/" + std::to_string(job.magazine) + ".script";
        if (!WriteOutputFile(script, "1 shot " + shotOf(job.magazine) + "\n", &error)) {
          pending[job.magazine].failed = true;
          pending[job.magazine].why = error;
        }
        args = {ReaderPath(), "--headless", "--dir",    m.folder,
                "--script",   script,       "/nointro", "/noanim"};
      } else {
        args = {self, "export", m.folder, partOf(job.magazine), "--live", "--web", webBuild};
      }
      // Registered before the start, since finish looks the id up even when the child could not be
      // started.
      running[id] = job;
      if (!pool.Start(id, args, "")) finish(id, kNotStarted);
    }
    int id = 0, status = 0;
    if (pool.Reap(true, &id, &status)) finish(id, status);
  }
  if (progress) std::fprintf(stderr, "\n");
  std::error_code ec;
  // Only now are the covers done with: complete reads them from this folder, and no path returns
  // between its creation and here.
  fs::remove_all(work, ec);

  // The index over every magazine that is complete, in the shelf's order.
  std::vector<WebShelfMagazine> shown;
  std::map<std::string, bool> listed;
  for (const ShelfMagazine& m : scan.magazines) {
    if (m.hash.empty() || listed.count(m.hash)) continue;
    std::vector<uint8_t> text;
    std::string why;
    const fs::path folder = fs::path(mFolder) / m.hash;
    if (!fs::is_regular_file(folder / kCompleteMark, ec) ||
        !ReadRegularFile((folder / "text.tsv").string(), kTextFileLimit, &text, &why))
      continue;
    listed[m.hash] = true;
    shown.push_back({m, ParseTextFile(std::string(text.begin(), text.end()))});
  }
  const WebShelfIndex index = BuildWebShelfIndex(shown);
  OutputFolder search;
  fs::path title = fs::absolute(shelfPath).lexically_normal();
  // A trailing slash leaves an empty last part: "/a/shelf/" has no filename, so its parent
  // "/a/shelf" supplies the title "shelf".
  if (title.filename().empty()) title = title.parent_path();
  if (!out.OpenFolder("search", &search, &error) ||
      !out.Write("shelf.json", index.shelfJson, &error) ||
      !out.Write("index.html", WebShelfPage(title.filename().string(), shown), &error))
    return ToolFail("shelf: " + error);
  for (const auto& [key, json] : index.shards)
    if (!search.Write(key + ".json", json, &error)) return ToolFail("shelf: " + error);
  // Shards of words no magazine holds any more.
  std::map<std::string, bool> written;
  for (const auto& [key, json] : index.shards) written[key] = true;
  for (fs::directory_iterator it(search.Path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only names of one character plus ".json" are considered, such as "a.json", which goes when
    // "a" is not among the keys just written; other files stay.
    if (name.size() == 6 && name.compare(1, 5, ".json") == 0 && !written.count(name.substr(0, 1)))
      fs::remove(it->path(), ec);
  }

  const double s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr,
               "shelf: %s/index.html written: %zu magazines (%zu made, %zu kept, %zu failed; "
               "%.1f s, %d jobs)\n",
               outPath.c_str(), shown.size(), toMake.size() - failures.size(), reused,
               failures.size(), s, jobs);
  if (failures.empty()) return 0;
  // Children end in varying order, so sorting by path gives a steady list.
  std::sort(failures.begin(), failures.end());
  for (const auto& [path, why] : failures)
    std::fprintf(stderr, "  %s  %s\n", TerminalText(path).c_str(), TerminalText(why).c_str());
  // The index is already written by now; the status only tells that some magazines are missing
  // from it.
  return 1;
}
