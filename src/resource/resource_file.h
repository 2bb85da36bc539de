// ResourceFile: a file opened for reading in binary mode, closed when the owner goes away.
// It offers just what the resource readers need (open, length, seek, read) and reports
// every failure through its result; nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <utility>

class ResourceFile {
 public:
  ResourceFile() = default;
  ~ResourceFile() { Close(); }
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;
  ResourceFile(ResourceFile&& other) noexcept { *this = std::move(other); }
  ResourceFile& operator=(ResourceFile&& other) noexcept {
    if (this != &other) {
      Close();
      file_ = other.file_;
      length_ = other.length_;
      other.file_ = nullptr;
      other.length_ = 0;
    }
    return *this;
  }

  // Opens a regular file; a folder or anything else that is not a plain file fails.
  // On failure Error() holds the system's error number (0 for "not a regular file").
  bool Open(const std::filesystem::path& path);
  int Error() const { return error_; }
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // The length taken when the file was opened.
  uint64_t Length() const { return length_; }
  bool Seek(uint64_t offset);
  // Reads up to `n` bytes; returns how many came (fewer at the end or on an error).
  size_t Read(void* out, size_t n);
  // Reads exactly `n` bytes or fails.
  bool ReadExact(void* out, size_t n) { return Read(out, n) == n; }

 private:
  std::FILE* file_ = nullptr;
  uint64_t length_ = 0;
  int error_ = 0;
};
