#include "shelf/shelf.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/ascii.h"
#include "base/content_hash.h"
#include "host/settings_file.h"
#include "resource/resource.h"

namespace fs = std::filesystem;

namespace {

constexpr char kManifestName[] = "magazine.ini";
// Larger than any manifest a person writes; a bigger file is not read for a name.
constexpr uintmax_t kManifestLimitBytes = 1 << 20;
constexpr size_t kReadChunk = 1 << 16;

bool IsDataFolderName(const std::string& name) {
  return EqualsIgnoringCase(name, "data");
}

// Adds the bytes of one file; false when it cannot be read.
bool HashFile(const fs::path& path, ContentHash* hash) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> chunk(kReadChunk);
  uint64_t total = 0;
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    hash->Add(chunk.data(), static_cast<size_t>(got));
    total += static_cast<uint64_t>(got);
  }
  if (in.bad()) return false;
  hash->Add(static_cast<int64_t>(total));
  return true;
}

std::string FolderName(const fs::path& folder) {
  fs::path p = folder;
  if (p.filename().empty()) p = p.parent_path();
  std::string name = p.filename().string();
  if (name.empty() || name == ".") name = fs::absolute(p).lexically_normal().filename().string();
  return name.empty() ? std::string("magazine") : name;
}

void Walk(const fs::path& root, const fs::path& folder, int depth, bool hash, ShelfScan* scan) {
  if (IsMagazineFolder(folder.string())) {
    ShelfMagazine m;
    m.folder = folder.string();
    std::error_code ec;
    fs::path rel = fs::relative(folder, root, ec);
    m.relative = ec || rel.empty() ? std::string(".") : rel.string();
    m.name = MagazineName(m.folder);
    if (hash) m.hash = MagazineHash(m.folder);
    scan->magazines.push_back(std::move(m));
    return;
  }
  if (depth >= kShelfDepth) return;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    ++scan->unreadableFolders;
    return;
  }
  std::vector<fs::path> folders;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) {
      ++scan->unreadableFolders;
      break;
    }
    std::error_code kind;
    // A link to a folder could lead back up the shelf; only real folders are walked.
    if (it->is_symlink(kind) || !it->is_directory(kind)) continue;
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] == '.') continue;  // hidden folders: caches, build state
    folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  for (const fs::path& f : folders) Walk(root, f, depth + 1, hash, scan);
}

}  // namespace

bool IsMagazineFolder(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  if (ec) return false;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (name == kArchiveName && it->is_regular_file(kind)) return true;
    if (IsDataFolderName(name) && it->is_directory(kind)) return true;
  }
  return false;
}

ShelfScan ScanShelf(const std::string& root, bool hash) {
  ShelfScan scan;
  Walk(fs::path(root.empty() ? "." : root), fs::path(root.empty() ? "." : root), 0, hash, &scan);
  return scan;
}

std::string MagazineHash(const std::string& folder) {
  ContentHash hash;
  bool any = false;
  const fs::path dir(folder.empty() ? "." : folder);
  std::error_code ec;
  if (fs::is_regular_file(dir / kArchiveName, ec)) {
    hash.Add(std::string(kArchiveName));
    if (!HashFile(dir / kArchiveName, &hash)) return "";
    any = true;
  }
  fs::path data;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    const std::string name = it->path().filename().string();
    if (IsDataFolderName(name) && it->is_directory(kind) && (data.empty() || name < data.string()))
      data = name;
  }
  if (!data.empty()) {
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir / data, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (it->is_regular_file(kind)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      hash.Add(AsciiLower(f.filename().string()));
      if (!HashFile(f, &hash)) return "";
      any = true;
    }
  }
  return any ? hash.Hex() : std::string();
}

std::string MagazineName(const std::string& folder) {
  const fs::path dir(folder.empty() ? "." : folder);
  const fs::path manifest = dir / kManifestName;
  std::error_code ec;
  if (fs::is_regular_file(manifest, ec) && fs::file_size(manifest, ec) <= kManifestLimitBytes &&
      !ec) {
    const SettingsRead read = ReadSettingsFile(manifest.string());
    for (const SettingLine& line : read.settings) {
      if (EqualsIgnoringCase(line.section, "magazine") && EqualsIgnoringCase(line.key, "title") &&
          !line.value.empty())
        return line.value;
    }
  }
  return FolderName(dir);
}
