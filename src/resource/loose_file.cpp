// The loose-file side of CResource: data/ + name under the magazine folder. Names compare
// without regard to case, so the file is found whatever the case of its name on disk.
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "base/ascii.h"
#include "base/names.h"
#include "base/utf8_path.h"
#include "resource/resource.h"
#include "resource/resource_file.h"

namespace fs = std::filesystem;

namespace {

// The exact name first (one stat, the common case), then a scan of the folder. Of several
// names that differ only in case the smallest wins, so the choice does not depend on the
// order in which the file system happens to list them.
fs::path FindIgnoringCase(const fs::path& folder, const std::string& name, bool wantFolder) {
  std::error_code error;
  auto fits = [&](const fs::path& p) {
    return wantFolder ? fs::is_directory(p, error) : fs::is_regular_file(p, error);
  };
  fs::path exact = folder / PathOf(name);
  if (fits(exact)) return exact;

  fs::path best;
  std::string bestName;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
  if (error) return {};
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    std::string candidate = Utf8Of(it->path().filename());
    if (!EqualsIgnoringCase(candidate, name) || !fits(it->path())) continue;
    if (best.empty() || candidate < bestName) {
      best = folder / PathOf(candidate);
      bestName = candidate;
    }
  }
  return best;
}

}  // namespace

fs::path CResource::LooseFilePath(const char* name) const {
  if (!IsPlainResourceName(name)) return {};
  const std::string key(name, strnlen(name, kNameLength));
  fs::path data = FindIgnoringCase(PathOf(folder_), "data", true);
  if (data.empty()) return {};
  return FindIgnoringCase(data, key, false);
}

uint8_t* CResource::ReadLooseFile(const char* name, int* size, uint64_t limit) {
  problem_.clear();
  fs::path path = LooseFilePath(name);
  if (path.empty()) return nullptr;

  auto fail = [this](const std::string& why) -> uint8_t* {
    problem_ = why;
    return nullptr;
  };
  ResourceFile file;
  if (!file.Open(path)) {
    if (file.Error() == 0) return nullptr;
    return fail("cannot be read from data/: " + std::string(std::strerror(file.Error())));
  }
  // An empty file is as good as missing.
  const uint64_t length = file.Length();
  if (length == 0) return nullptr;
  if (length > kEntryLimitBytes) return fail(kResourceTooLarge);
  if (length > limit) return fail(kResourceCacheFull);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[length]);
  if (!block) return fail(kResourceNoMemory);
  if (!file.ReadExact(block.get(), length))
    return fail("cannot be read from data/: it is shorter than when it was opened, or unreadable");
  if (size) *size = static_cast<int>(length);
  return block.release();
}
