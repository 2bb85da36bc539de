/*
 * Finds the magazines under a folder and gives each a name and a content hash. ScanShelf starts a
 * recursive walk that asks IsMagazineFolder at every folder it reaches; a hit is named, hashed if
 * wanted and not descended into. Names come from a title entry with the folder's name as fallback.
 * Hashes depend on file names, bytes and sizes taken in sorted order, not on where the folder
 * lies.
 */
#include "shelf/shelf.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/ascii.h"
#include "base/content_hash.h"
#include "files/input_file.h"
#include "resource/resource.h"

namespace fs = std::filesystem;

namespace {

// Longer than any title a shelf can show; a larger entry is not read for a name.
constexpr uint64_t kTitleLimitBytes = 4096;
// No archive the reader opens comes near this; a larger file is not a magazine's.
constexpr uint64_t kHashedFileLimitBytes = 4ull << 30;

bool IsDataFolderName(const std::string& name) {
  return EqualsIgnoringCase(name, "data");
}

// Adds the bytes of `relative` inside `folder`; false when it cannot be read (a pipe, a
// device or a link in its place is not read).
bool HashFile(const fs::path& folder, const std::string& relative, ContentHash* hash) {
  uint64_t size = 0;
  std::string error;
  if (!ScanFileInside(
          folder.string(), relative, kHashedFileLimitBytes,
          [hash](const uint8_t* p, size_t n) { hash->Stream(p, n); }, &size, &error))
    return false;
  // The size closes the file off, so "ab" then "c" does not feed the hash the same sequence as "a"
  // then "bc".
  hash->Add(static_cast<int64_t>(size));
  return true;
}

std::string FolderName(const fs::path& folder) {
  fs::path p = folder;
  // A path ending in a separator has an empty last part: "shelf/a/" is first cut to "shelf/a",
  // which gives "a".
  if (p.filename().empty()) p = p.parent_path();
  std::string name = p.filename().string();
  if (name.empty() || name == ".") name = fs::absolute(p).lexically_normal().filename().string();
  return name.empty() ? std::string("magazine") : name;
}

// `root` stays the same through the recursion and serves to work out relative paths; `depth` is 0
// at the root.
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
  // Tested after the magazine check, so a folder at the depth limit can still be a magazine but
  // its subfolders are not listed.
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
  // Directory listings come in no particular order; sorting makes repeated scans give the same
  // sequence.
  std::sort(folders.begin(), folders.end());
  for (const fs::path& f : folders) Walk(root, f, depth + 1, hash, scan);
}

}  // namespace

// An unreadable folder answers false here; Walk then tries to open it itself, and that is where it
// is counted. An empty path means the current folder.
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
    // One unreadable file voids the whole hash, since a partial one would pass for different
    // content.
    if (!HashFile(dir, kArchiveName, &hash)) return "";
    any = true;
  }
  fs::path data;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    const std::string name = it->path().filename().string();
    // Where case matters, "DATA" and "data" can stand side by side. The lowest in byte order is
    // taken, here "DATA", so the choice does not depend on listing order.
    if (IsDataFolderName(name) && it->is_directory(kind) && (data.empty() || name < data.string()))
      data = name;
  }
  if (!data.empty()) {
    std::vector<std::string> files;
    for (fs::directory_iterator it(dir / data, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (it->is_regular_file(kind) && !it->is_symlink(kind))
        files.push_back(it->path().filename().string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
      // The folded name goes in before the file's bytes, so the same bytes under another name hash
      // differently.
      hash.Add(AsciiLower(f));
      if (!HashFile(dir, (data / f).string(), &hash)) return "";
      any = true;
    }
  }
  // An empty data folder with no archive hashed nothing and gets "", not the hash of no input.
  return any ? hash.Hex() : std::string();
}

std::string MagazineName(const std::string& folder) {
  CResource resources;
  resources.SetFolder(folder);
  if (!resources.Open(kArchiveName)) resources.Open(nullptr);
  int size = 0;
  uint8_t* bytes = resources.ReadFromArchive(kTitleEntry, &size, kTitleLimitBytes);
  // The archive's title is preferred to a loose one.
  if (!bytes) bytes = resources.ReadLooseFile(kTitleEntry, &size, kTitleLimitBytes);
  std::string title;
  // Control bytes, line ends included, are dropped, and bytes from 0x80 up are kept unconverted. A
  // title of nothing but control bytes and spaces ends up empty and gives way to the folder's
  // name.
  for (int i = 0; bytes && i < size; ++i)
    if (bytes[i] >= 0x20 && bytes[i] != 0x7F) title += static_cast<char>(bytes[i]);
  delete[] bytes;
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title.empty() ? FolderName(fs::path(folder.empty() ? "." : folder)) : title;
}
