// How a build's magazine reaches OUT: made whole in OUT/.vkmag-build/next/, checked there,
// then moved into place with renames, so OUT holds the old magazine or the new one, never
// a part of either. A failure anywhere before the renames (a full disk included) leaves OUT
// as it was. What the build wrote before in the other form (loose files when an archive is
// made, the archive when loose files are) is removed only once the new magazine is in place,
// and only names the previous build's state lists, inside OUT/data/, never through a link.
//
// Failure modes: Stage and Publish return false with `error` naming the file and the reason.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "files/output_file.h"
#include "magazine/build_state.h"

// The entries to stage, in archive order; `load(i, &bytes)` gives entry i's bytes, asked
// for when they are written and let go after, so a magazine is never held whole.
struct StagedEntries {
  std::vector<std::string> names;
  std::function<bool(size_t, std::vector<uint8_t>*)> load;
  EntryPacker pack;
};

// OUT's files still have the sizes and hashes `state` wrote down.
bool OutputIntact(const std::string& outDir, const BuildState& state);

class BuildOutput {
 public:
  BuildOutput(const OutputFolder& out, const OutputFolder& build) : out_(out), build_(build) {}
  // The magazine written into next/: the entries packed into vk_nerol.dat, or (loose) each
  // into next/data/. What was written goes into `now`.
  bool Stage(bool loose, const StagedEntries& entries, BuildState* now, std::string* error);
  // Where the staged magazine can be opened, to be checked.
  std::string StagedPath() const { return next_.Path(); }
  // The staged magazine moved into OUT; then what `before` wrote that the new one does not
  // hold is removed.
  bool Publish(const BuildState& before, const BuildState& now, std::string* error);

 private:
  bool ClearStage(std::string* error);

  const OutputFolder& out_;
  const OutputFolder& build_;
  OutputFolder next_;
};
