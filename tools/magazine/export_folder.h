// The output folder of `export`: the export writes only into a new or empty folder, or into
// one that an earlier export filled, so that a mistyped folder (the repository's own web/,
// a home folder) never has its files replaced. What an export wrote is kept in the folder's
// record, `.vkmag-export`, one path a line.
#pragma once

#include <string>

// True when `outDir` is missing, empty, or holds only what its record names; otherwise
// false with `error` naming a few of the files that are not the export's.
bool CheckExportFolder(const std::string& outDir, std::string* error);
// After an export: records every file in `outDir` as the export's.
bool RecordExportFolder(const std::string& outDir, std::string* error);
