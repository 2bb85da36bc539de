// vkmag-tool preview SRC [READER OPTIONS]: the magazine SRC makes, in the reader's window,
// made again and shown again whenever a file of SRC is saved.
//
// SRC is built loose into a temporary folder, and the reader opened on it with --preview.
// Each saved change (the system's file-change notification, folder_watch.h) rebuilds what
// it touches; when only documents were remade the reader is nudged and shows the new
// version of the document and page it is on, its history and song kept. A change to a
// picture, font or song starts the reader again, since it holds those for its whole run.
// A source that no longer builds leaves the last good version on screen, with the first
// problem in the window's title and every problem on the terminal.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/tool_error.h"
#include "cli/tool_print.h"
#include "files/folder_watch.h"
#include "files/output_file.h"
#include "magazine/magazine_build.h"
#include "magazine/reader_program.h"
#include "platform/reload_signal.h"
#include "process/child_process.h"
#include "process/signalled_child.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) {
  interrupted = 1;
}

class Preview {
 public:
  Preview(std::string source, std::vector<std::string> readerOptions)
      : source_(std::move(source)), readerOptions_(std::move(readerOptions)) {}
  ~Preview() {
    reader_.Stop();
    std::error_code ec;
    if (!temp_.empty()) fs::remove_all(temp_, ec);
  }
  int Run();

 private:
  bool MakeTemp(std::string* error);
  // Builds; true when it succeeded. `onlyDocuments` is false when anything but documents
  // was remade.
  bool Build(bool* onlyDocuments);
  bool StartReader();
  void Status(const std::string& text);

  std::string source_, temp_, magazine_;
  std::vector<std::string> readerOptions_;
  OutputFolder tempFolder_;
  ChildProcess reader_;
};

bool Preview::MakeTemp(std::string* error) {
  temp_ = MakePrivateTempFolder("vkmag-preview");
  if (temp_.empty()) return *error = "cannot make a temporary folder", false;
  magazine_ = (fs::path(temp_) / "magazine").string();
  return tempFolder_.Open(magazine_, true, error);
}

void Preview::Status(const std::string& text) {
  std::string error;
  if (!tempFolder_.Write(kPreviewStatusFile, text, &error))
    ToolPrint(stderr, "preview: %s\n", error.c_str());
}

bool Preview::Build(bool* onlyDocuments) {
  BuildOptions options;
  options.loose = true;
  // The build's progress lines, kept in a file of the C library's own (open_memstream is
  // not everywhere).
  options.progress = std::tmpfile();
  BuildReport report;
  bool ok = BuildMagazine(source_, magazine_, options, &report);
  std::string lines;
  if (options.progress) {
    std::rewind(options.progress);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, options.progress)) > 0;)
      lines.append(buffer, n);
    std::fclose(options.progress);
  }
  // "build: NAME from FILE", one a line; without them, the whole magazine counts as changed.
  *onlyDocuments = options.progress != nullptr;
  for (size_t at = 0; (at = lines.find("build: ", at)) != std::string::npos; at += 7) {
    std::string name = lines.substr(at + 7, lines.find(' ', at + 7) - at - 7);
    if (name.size() < 4 || name.substr(name.size() - 4) != ".vka") *onlyDocuments = false;
  }
  for (const BuildProblem& p : report.problems) ToolPrint(stderr, "%s\n", FormatProblem(p).c_str());
  std::string first;
  for (const BuildProblem& p : report.problems)
    if (!p.warning && first.empty()) first = FormatProblem(p);
  Status(ok ? "" : first.empty() ? "the source does not build" : first);
  return ok;
}

bool Preview::StartReader() {
  std::vector<std::string> argv = {ReaderPath(), "--preview", "--dir", magazine_, "/nointro"};
  argv.insert(argv.end(), readerOptions_.begin(), readerOptions_.end());
  std::string error;
  if (reader_.Start(argv, &error)) return true;
  ToolPrint(stderr, "preview: cannot start the reader: %s\n", error.c_str());
  return false;
}

int Preview::Run() {
  std::string error;
  FolderWatch watch;
  if (!watch.Open(source_, &error) || !MakeTemp(&error)) return ToolFail("preview: " + error);
  bool onlyDocuments = true, started = false;
  if (!Build(&onlyDocuments))
    ToolPrint(stderr, "preview: waiting for the problems above to be fixed\n");
  else if (!(started = StartReader()))
    return 1;
  while (!interrupted) {
    std::vector<std::string> changed = watch.Wait(200, 30);
    if (started && !reader_.Running()) return reader_.Status();
    if (changed.empty()) continue;
    auto begun = std::chrono::steady_clock::now();
    bool ok = Build(&onlyDocuments);
    long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - begun)
                                    .count());
    // An editor's own scratch files come and go; what it saved is what is still there.
    std::vector<std::string> saved;
    std::error_code ec;
    for (const std::string& c : changed)
      if (fs::is_regular_file(fs::path(source_) / c, ec)) saved.push_back(c);
    if (saved.empty()) saved.push_back(changed.front());
    ToolPrint(stderr, "preview: %s%s changed: %s in %ld ms\n", saved.front().c_str(),
              saved.size() > 1 ? " and more" : "",
              ok ? "rebuilt" : "not built, the last good version stays", ms);
    if (!started || (ok && !onlyDocuments)) {
      reader_.Stop();
      if (ok && !(started = StartReader())) return 1;
    } else {
      reader_.Nudge();
    }
  }
  return 0;
}

}  // namespace

int RunPreview(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return ToolUsageError("preview");
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  return Preview(argv[1], std::vector<std::string>(argv + 2, argv + argc)).Run();
}
