#include "resource/resource_file.h"

#include <cerrno>
#include <limits>
#include <system_error>

#include "base/utf8_path.h"

bool ResourceFile::Open(const std::filesystem::path& path) {
  Close();
  // fopen happily opens a folder and only fails at the first read; refusing anything that
  // is not a regular file up front keeps a folder named like an entry from looking empty.
  std::error_code error;
  error_ = 0;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  errno = 0;
  std::FILE* file = std::fopen(Utf8Of(path).c_str(), "rb");
  if (!file) {
    error_ = errno ? errno : EIO;
    return false;
  }
  if (std::fseek(file, 0, SEEK_END) != 0) {
    std::fclose(file);
    return false;
  }
  long end = std::ftell(file);
  if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return false;
  }
  file_ = file;
  length_ = static_cast<uint64_t>(end);
  return true;
}

void ResourceFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  length_ = 0;
}

bool ResourceFile::Seek(uint64_t offset) {
  if (!file_ || offset > static_cast<uint64_t>(std::numeric_limits<long>::max())) return false;
  return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

size_t ResourceFile::Read(void* out, size_t n) {
  if (!file_ || n == 0) return 0;
  return std::fread(out, 1, n, file_);
}
