// How a build's magazine reaches OUT: made whole in OUT/.vkmag-build/next/, checked there,
// then moved into place with renames, so OUT holds the old magazine or the new one, never
// a part of either. A failure anywhere before the renames (a full disk included) leaves OUT
// as it was. What the build wrote before in the other form (loose files when an archive is
// made, the archive when loose files are) is removed only once the new magazine is in place,
// and only names the previous build's state lists, inside OUT/data/, never through a link.
//
// Failure modes: Stage and Publish return false with `error` naming the file and the reason.
#pragma once

#include <string>
#include <vector>

#include "files/output_file.h"
#include "magazine/build_state.h"

struct StagedEntry {
  const std::string* name;
  const std::vector<uint8_t>* bytes;
};

// OUT's files still have the sizes and hashes `state` wrote down.
bool OutputIntact(const std::string& outDir, const BuildState& state);

class BuildOutput {
 public:
  BuildOutput(const OutputFolder& out, const OutputFolder& build) : out_(out), build_(build) {}
  // The magazine written into next/: `archive` as vk_nerol.dat, or (loose) each entry into
  // next/data/. What was written goes into `now`.
  bool Stage(bool loose, const std::vector<uint8_t>& archive,
             const std::vector<StagedEntry>& entries, BuildState* now, std::string* error);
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
