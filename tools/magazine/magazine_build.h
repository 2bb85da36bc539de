// `vkmag-tool build SRC OUT`: a magazine made from its source folder (build_manifest.h),
// packed into OUT/vk_nerol.dat (or, loose, into OUT/data/), then checked.
//
// Incremental: what each entry was made from (its file's bytes, its settings, and for a
// document the fonts' advances and the names and sizes around it) is remembered in
// OUT/.vkmag-build/ (build_state.h), with the entry made. A build whose sources are all as
// remembered, and whose output is still as written, does no work and says so; a changed
// source remakes its entry and whatever depends on it, then the archive is packed again.
//
// The magazine is made and checked beside OUT's and only then takes its place
// (build_output.h): a build that fails, or that check faults, leaves OUT as it was.
//
// The archive holds the entries in manifest order (fonts first), each packed where that is
// smaller, so the same sources always give the same bytes.
//
// Failure modes: false when anything cannot be made, packed or written, or when `check`
// finds a fault (OUT then left as it was); every problem is in `report` with the source file and
// line that caused it. What was made before the fault stays remembered, so the next build redoes
// only the rest.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "magazine/build_manifest.h"

struct BuildOptions {
  bool loose = false;             // OUT/data/ instead of OUT/vk_nerol.dat
  std::FILE* progress = nullptr;  // a line for each entry made, when given
};

struct BuildReport {
  std::vector<BuildProblem> problems;  // errors and warnings, in the order found
  int made = 0;                        // entries made from their sources
  int kept = 0;                        // entries kept from the previous build
  bool packed = false;                 // the archive (or data/) was made, beside OUT's
  bool published = false;              // and put in the place of OUT's
  bool upToDate = false;               // nothing had changed: no work was done
  bool checked = false;                // check ran and found nothing
};

bool BuildMagazine(const std::string& sourceDir, const std::string& outDir,
                   const BuildOptions& options, BuildReport* report);

// True when `problems` holds an error (not only warnings).
bool HasErrors(const std::vector<BuildProblem>& problems);
