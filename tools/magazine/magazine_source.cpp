/*
 * Finds a magazine in an archive file, in a folder that holds the archive, or in a folder with
 * data/, and then serves its entries by name. Open must succeed first: it sets the folder, and
 * hasArchive_ decides whether a lookup asks the archive before the loose files. Exists and Title
 * go through Read, while ReadPublishable first checks where a loose file really lies.
 * LoadFontWidths tries plain font files and opens a magazine only when it finds none.
 */
#include "magazine/magazine_source.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli/tool_error.h"
#include "files/whole_file.h"

namespace fs = std::filesystem;

bool MagazineSource::Open(const std::string& path, std::string* error) {
  UseToolkitFailures(resources_);
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    fs::path p(path);
    // A bare file name has no parent path, so folder_ becomes empty and stands for the current
    // folder. Code that needs a real path, as in Title, puts "." in its place.
    folder_ = p.parent_path().string();
    resources_.SetFolder(folder_);
    if (!resources_.Open(p.filename().string().c_str()))
      return *error = path + ": not an archive the reader can open", false;
    hasArchive_ = true;
    return true;
  }
  if (!fs::is_directory(path, ec)) return *error = path + ": no such magazine", false;
  folder_ = path;
  resources_.SetFolder(folder_);
  if (fs::exists(fs::path(path) / kArchiveName, ec)) {
    if (!resources_.Open(kArchiveName))
      return *error = path + "/" + kArchiveName + ": not an archive the reader can open", false;
    hasArchive_ = true;
    return true;
  }
  if (!fs::is_directory(fs::path(path) / "data", ec))
    return *error = path + ": neither " + kArchiveName + " nor data/ is there", false;
  resources_.Open(nullptr);
  return true;
}

bool MagazineSource::Read(const std::string& name, std::vector<uint8_t>* bytes,
                          std::string* problem) {
  int size = 0;
  std::unique_ptr<uint8_t[]> block;
  std::string archiveProblem;
  if (hasArchive_) {
    block.reset(resources_.ReadFromArchive(name.c_str(), &size));
    // Kept now because the loose-file attempt below may replace the last problem. Without the
    // copy, an archive entry that cannot be read and has no loose file could look like one found
    // nowhere.
    archiveProblem = resources_.LastProblem();
  }
  if (!block) block.reset(resources_.ReadLooseFile(name.c_str(), &size));
  if (problem)
    *problem =
        !block && resources_.LastProblem().empty() ? archiveProblem : resources_.LastProblem();
  if (!block || size < 0) return false;
  if (problem) problem->clear();
  bytes->assign(block.get(), block.get() + size);
  return true;
}

bool MagazineSource::ReadPublishable(const std::string& name, std::vector<uint8_t>* bytes,
                                     std::string* problem) {
  problem->clear();
  if (hasArchive_) {
    int size = 0;
    std::unique_ptr<uint8_t[]> block(resources_.ReadFromArchive(name.c_str(), &size));
    if (block) {
      bytes->assign(block.get(), block.get() + size);
      return true;
    }
  }
  fs::path path = resources_.LooseFilePath(name.c_str());
  if (path.empty()) return Read(name, bytes, problem);
  std::error_code ec;
  // Both paths are resolved through their links before they are compared. With the root /m,
  // /m/data/a.xm gives data/a.xm and passes, while /x/a.xm gives ../x/a.xm and is refused. A path
  // that cannot be resolved comes back empty, which leaves `within` empty and is refused too.
  fs::path real = fs::canonical(path, ec);
  fs::path root = fs::canonical(folder_.empty() ? fs::path(".") : fs::path(folder_), ec);
  // Compared by the paths' parts, whatever the system's separator.
  const fs::path within = real.lexically_relative(root);
  const bool inside = !within.empty() && *within.begin() != "..";
  if (ec || !inside || !fs::is_regular_file(real, ec))
    return *problem = "is a link to a file outside the magazine's folder, not published", false;
  return Read(name, bytes, problem);
}

bool MagazineSource::Exists(const std::string& name) {
  std::vector<uint8_t> bytes;
  return Read(name, &bytes);
}

std::vector<std::string> MagazineSource::Names() const {
  std::vector<std::string> names;
  for (int i = 0; i < resources_.EntryCount(); ++i) {
    const ArchiveEntry& e = resources_.Entries()[i];
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    names.emplace_back(e.name, strnlen(e.name, sizeof e.name));
  }
  std::error_code ec;
  std::vector<std::string> loose;
  // With an error code given, a missing data/ yields no entries instead of an exception.
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(folder_) / "data", ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string n = e.path().filename().string();
    bool known = std::any_of(names.begin(), names.end(), [&](const std::string& a) {
      return ResourceNamesMatch(a.c_str(), n.c_str());
    });
    if (!known) loose.push_back(n);
  }
  // Only the loose names are sorted; the archive's names keep the archive's order in front of
  // them.
  std::sort(loose.begin(), loose.end());
  names.insert(names.end(), loose.begin(), loose.end());
  return names;
}

bool LoadFontWidths(const std::string& path, FontWidths* fonts) {
  bool any = false;
  for (int f = 0; f < 3; ++f) {
    std::string name = "font" + std::to_string(f + 1) + ".vks";
    std::vector<uint8_t> bytes;
    // Loose fonts win here, unlike in Read. One font found this way is enough to keep the magazine
    // from being opened, and the tables of the others stay as the caller passed them.
    if (ReadWholeFile((fs::path(path) / name).string(), &bytes) ||
        ReadWholeFile((fs::path(path) / "data" / name).string(), &bytes)) {
      fonts->table[static_cast<size_t>(f)] = bytes;
      any = true;
    }
  }
  if (any) return true;
  MagazineSource magazine;
  std::string error;
  if (!magazine.Open(path, &error)) return false;
  for (int f = 0; f < 3; ++f) {
    std::vector<uint8_t> bytes;
    if (magazine.Read("font" + std::to_string(f + 1) + ".vks", &bytes)) {
      fonts->table[static_cast<size_t>(f)] = bytes;
      any = true;
    }
  }
  return any;
}

std::string MagazineSource::Title() {
  std::vector<uint8_t> bytes;
  std::string title;
  if (Read(kTitleEntry, &bytes))
    for (uint8_t b : bytes)
      if (b >= 0x20 && title.size() < 200) title += static_cast<char>(b);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  if (!title.empty()) return title;
  std::error_code ec;
  fs::path folder = fs::absolute(folder_.empty() ? fs::path(".") : fs::path(folder_), ec);
  // "/x/mag/." becomes "/x/mag/", whose file name is empty; the parent path then drops the slash
  // and leaves "mag".
  folder = folder.lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();
  return folder.filename().string();
}
