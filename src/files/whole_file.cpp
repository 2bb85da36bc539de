#include "files/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  std::string ignored;
  std::string& why = error ? *error : ignored;
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) return why = path + ": " + ec.message(), false;
  // A folder opens and reads as empty; a device or a pipe may never end.
  if (!std::filesystem::is_regular_file(status)) return why = path + ": not a regular file", false;
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return why = path + ": " + std::strerror(errno ? errno : EIO), false;
  uint8_t chunk[65536];
  for (;;) {
    size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes->insert(bytes->end(), chunk, chunk + got);
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) {
    bytes->clear();
    return why = path + ": " + std::strerror(errno ? errno : EIO), false;
  }
  return true;
}
