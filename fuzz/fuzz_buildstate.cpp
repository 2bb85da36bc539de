// The files a build reads back from a folder it was handed: the source folder's manifest
// and OUT/.vkmag-build/state. The input is the manifest's text, then (after a line "%%")
// the state's. Every manifest is read into problems with lines, never a crash; every state
// is either refused whole or read into one that writes back as itself; and the output a
// state describes is looked for only inside OUT, under plain entry names.
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "magazine/build_manifest.h"
#include "magazine/build_output.h"
#include "magazine/build_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n%%\n");
  const std::string manifestText = input.substr(0, split);
  const std::string stateText = split == std::string::npos ? "" : input.substr(split + 4);

  Manifest manifest;
  std::vector<BuildProblem> problems;
  ParseManifest(FuzzFolder(), manifestText, &manifest, &problems);
  for (const BuildProblem& p : problems)
    if (p.what.empty()) __builtin_trap();
  for (const EntrySource& e : manifest.entries) {
    // A source file is never outside the folder: no '..', not absolute.
    if (e.written.empty() || e.written[0] == '/') __builtin_trap();
    for (const std::filesystem::path& part : std::filesystem::path(e.written))
      if (part == "..") __builtin_trap();
  }

  BuildState state;
  if (!ParseBuildState(stateText, &state)) {
    if (!state.entries.empty() || !state.written.empty()) __builtin_trap();  // refused whole
    return 0;
  }
  const std::string again = BuildStateText(state);
  BuildState reread;
  if (!ParseBuildState(again, &reread) || BuildStateText(reread) != again) __builtin_trap();
  for (const auto& [name, digest] : state.written)
    if (name.find('/') != std::string::npos || name == ".." || name == ".") __builtin_trap();
  volatile bool intact = OutputIntact(FuzzFolder(), state);
  (void)intact;
  return 0;
}
