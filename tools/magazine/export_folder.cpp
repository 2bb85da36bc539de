#include "magazine/export_folder.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "files/output_file.h"
#include "files/whole_file.h"

namespace fs = std::filesystem;

namespace {

const char kRecord[] = ".vkmag-export";

// Every file, link or other non-folder under `dir`, as a path relative to it; links are
// listed, never followed. A folder inside with a record of its own is another export's (a
// shelf's magazines nest) and is left to it.
bool FilesUnder(const std::string& dir, std::vector<std::string>* out, std::string* error) {
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      if (fs::exists(fs::symlink_status(it->path() / kRecord, ec))) it.disable_recursion_pending();
      continue;
    }
    out->push_back(it->path().lexically_relative(dir).generic_string());
  }
  if (ec) return *error = dir + ": " + ec.message(), false;
  return true;
}

}  // namespace

bool CheckExportFolder(const std::string& outDir, std::string* error) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(outDir, ec))) return true;
  if (!fs::is_directory(outDir, ec)) return *error = outDir + " is not a folder", false;
  std::vector<std::string> files;
  if (!FilesUnder(outDir, &files, error)) return false;
  if (files.empty()) return true;
  std::set<std::string> ours;
  std::vector<uint8_t> record;
  const fs::path recordPath = fs::path(outDir) / kRecord;
  if (fs::is_regular_file(fs::symlink_status(recordPath, ec)) &&
      ReadWholeFile(recordPath.string(), &record, nullptr, 16u << 20)) {
    std::string text(record.begin(), record.end());
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      ours.insert(text.substr(at, end - at));
    }
  }
  std::string strangers;
  int count = 0;
  for (const std::string& f : files) {
    if (f == kRecord || ours.count(f)) continue;
    if (++count <= 3) strangers += (strangers.empty() ? "" : ", ") + f;
  }
  if (count == 0) return true;
  if (count > 3) strangers += " and " + std::to_string(count - 3) + " more";
  *error = outDir + " holds files an export did not write (" + strangers +
           "); nothing was written: export into a new or empty folder";
  return false;
}

bool RecordExportFolder(const std::string& outDir, std::string* error) {
  std::vector<std::string> files;
  if (!FilesUnder(outDir, &files, error)) return false;
  // In name order, not the file system's: the same export writes the same record anywhere.
  std::sort(files.begin(), files.end());
  std::string text;
  for (const std::string& f : files)
    if (f != kRecord) text += f + "\n";
  OutputFolder out;
  return out.Open(outDir, false, error) && out.Write(kRecord, text, error);
}
