// Input files on Windows: opened with the wide-character API, judged by their handle (a
// folder, a pipe or a device is refused by name), and inside a folder walked one name at a
// time, each folder on the way held open so it cannot be swapped, and a junction or a link
// anywhere on the way refused.
#include <windows.h>

#include <cstring>
#include <vector>

#include "files/input_file.h"
#include "files/windows_files.h"

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Reset(INVALID_HANDLE_VALUE); }
  Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void Reset(HANDLE h) {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
  }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

bool Failed(const std::string& shown, const std::string& why, std::string* error) {
  if (error) *error = shown + ": " + why;
  return false;
}

std::string Reason(DWORD code) {
  return std::strerror(ErrnoOf(code));
}

// Opened for reading; folders too (so they can be named), and with `noLink` a junction or a
// link is opened itself rather than followed.
HANDLE OpenForReading(const std::wstring& path, bool noLink) {
  return CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (noLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
}

// The opened file when it is a regular one within the bound.
bool Judge(HANDLE h, const std::string& shown, uint64_t maxBytes, uint64_t* size,
           std::string* error) {
  const DWORD type = GetFileType(h);
  if (type == FILE_TYPE_PIPE) return Failed(shown, "a named pipe, not a regular file", error);
  if (type == FILE_TYPE_CHAR) return Failed(shown, "a device, not a regular file", error);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return Failed(shown, Reason(GetLastError()), error);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return Failed(shown, "a symbolic link, not a regular file", error);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return Failed(shown, "a folder, not a regular file", error);
  *size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (*size > maxBytes)
    return Failed(
        shown,
        std::to_string(*size) + " bytes, more than the " + std::to_string(maxBytes) + " taken",
        error);
  return true;
}

// Reads at most `size` bytes (the file may shrink or grow while it is read: what is read is
// what there was, never more than was judged).
bool ReadChunks(HANDLE h, const std::string& shown, uint64_t size,
                const std::function<void(const uint8_t*, size_t)>& chunk, std::string* error) {
  std::vector<uint8_t> buffer(65536);
  uint64_t left = size;
  while (left > 0) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(left < buffer.size() ? left : buffer.size());
    if (!ReadFile(h, buffer.data(), want, &n, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return Failed(shown, Reason(GetLastError()), error);
    }
    if (n == 0) break;
    chunk(buffer.data(), n);
    left -= n;
  }
  return true;
}

bool ReadAll(HANDLE h, const std::string& shown, uint64_t maxBytes, std::vector<uint8_t>* bytes,
             std::string* error) {
  uint64_t size = 0;
  if (!Judge(h, shown, maxBytes, &size, error)) return false;
  bytes->reserve(static_cast<size_t>(size));
  auto keep = [bytes](const uint8_t* p, size_t n) { bytes->insert(bytes->end(), p, p + n); };
  if (ReadChunks(h, shown, size, keep, error)) return true;
  bytes->clear();
  return false;
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// The file `relative` names inside `folder`, opened one name at a time, no link followed;
// an invalid handle with `error` set when it cannot be.
Handle OpenInside(const std::string& folder, const std::string& relative, std::string* error) {
  std::string shown = Joined(folder, relative);
  if (relative.empty() || relative[0] == '/' || relative[0] == '\\' ||
      relative.find(':') != std::string::npos)
    return Failed(shown, "a path inside " + folder + " is needed", error), Handle();
  const std::string base = folder.empty() ? "." : folder;
  std::vector<Handle> held;  // every folder on the way, so none can be swapped for a link
  held.emplace_back(OpenForReading(WideOf(base), false));
  if (held.back().get() == INVALID_HANDLE_VALUE)
    return Failed(folder, Reason(GetLastError()), error), Handle();
  std::string walked = folder;
  std::string path = base;
  size_t at = 0;
  for (;;) {
    const size_t slash = relative.find_first_of("/\\", at);
    const std::string part = relative.substr(at, slash == std::string::npos ? slash : slash - at);
    const bool last = slash == std::string::npos;
    at = last ? relative.size() : slash + 1;
    if (part.empty() || part == ".") {
      if (last) return Failed(shown, "a file name is needed", error), Handle();
      continue;
    }
    walked = Joined(walked, part);
    if (part == "..") return Failed(shown, "a path that climbs out of " + folder, error), Handle();
    path += "\\" + part;
    Handle next(OpenForReading(WideOf(path), true));
    if (next.get() == INVALID_HANDLE_VALUE)
      return Failed(walked, Reason(GetLastError()), error), Handle();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(next.get(), &info))
      return Failed(walked, Reason(GetLastError()), error), Handle();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
      return Failed(walked, "a symbolic link, not followed out of " + folder, error), Handle();
    if (last) return next;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return Failed(walked, "not a folder", error), Handle();
    held.push_back(std::move(next));
  }
}

}  // namespace

bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* bytes,
                     std::string* error) {
  bytes->clear();
  Handle h(OpenForReading(WideOf(path), false));
  if (h.get() == INVALID_HANDLE_VALUE) return Failed(path, Reason(GetLastError()), error);
  return ReadAll(h.get(), path, maxBytes, bytes, error);
}

bool ReadFileInside(const std::string& folder, const std::string& relative, uint64_t maxBytes,
                    std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  Handle h = OpenInside(folder, relative, error);
  return h.get() != INVALID_HANDLE_VALUE &&
         ReadAll(h.get(), Joined(folder, relative), maxBytes, bytes, error);
}

bool ScanFileInside(const std::string& folder, const std::string& relative, uint64_t maxBytes,
                    const std::function<void(const uint8_t*, size_t)>& chunk, uint64_t* size,
                    std::string* error) {
  Handle h = OpenInside(folder, relative, error);
  std::string shown = Joined(folder, relative);
  if (h.get() == INVALID_HANDLE_VALUE || !Judge(h.get(), shown, maxBytes, size, error))
    return false;
  return !chunk || ReadChunks(h.get(), shown, *size, chunk, error);
}
