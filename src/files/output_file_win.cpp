// Output files on Windows. An OutputFolder holds its folder open (through a C runtime
// descriptor over the folder's handle) without letting it be renamed or removed, and works
// inside it by the folder's own path as the system resolved it when it was opened. A
// folder below it that is a reparse point (a junction, a symbolic link) is refused; a file
// is written beside its target under a new name, flushed, and moved over the target with
// MoveFileEx, which replaces a link at the target's name rather than following it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "files/output_file.h"
#include "files/windows_files.h"

namespace {

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

bool Failed(const std::string& what, int code, std::string* error) {
  *error = what + ": " + std::strerror(code);
  return false;
}

bool FailedWith(const std::string& what, DWORD code, std::string* error) {
  return Failed(what, ErrnoOf(code), error);
}

// A name of this folder alone: no separator of either kind, no drive or stream (':'), and
// none of the characters Windows keeps out of names or drops from their ends.
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
    return false;
  for (unsigned char c : name)
    if (c < 32 || std::strchr("/\\:*?\"<>|", c)) return false;
  return true;
}

HANDLE HandleOf(int fd) {
  return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
}

// The held folder's path as the system resolved it, without the "\\?\" the call puts first
// (kept, the device names NUL and CON would be taken for files).
std::wstring FolderPath(int fd) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(
        HandleOf(fd), path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return L"";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(n + 1);
  }
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::wstring Child(int fd, const std::string& name) {
  return FolderPath(fd) + L"\\" + WideOf(name);
}

// The folder at `path` held open; with `refuseReparse` a junction or a link there is not
// followed but refused. -1 with `code` set when it cannot be.
int HoldFolder(const std::wstring& path, bool refuseReparse, DWORD* code, bool* notFolder) {
  *notFolder = false;
  const HANDLE h = CreateFileW(
      path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (refuseReparse ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *code = GetLastError();
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) || !IsFolder(info.dwFileAttributes) ||
      (refuseReparse && IsReparsePoint(info.dwFileAttributes))) {
    CloseHandle(h);
    *notFolder = true;
    *code = ERROR_DIRECTORY;
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY);
  if (fd < 0) {
    CloseHandle(h);
    *code = ERROR_TOO_MANY_OPEN_FILES;
  }
  return fd;
}

// Makes every missing folder of `path` in turn, as `mkdir -p` does. A step that fails
// (a drive's root, a server's name) is passed over: the last says whether it worked.
bool MakeFolders(const std::string& path) {
  for (size_t at = 1; at < path.size(); ++at) {
    if (path[at] == '/' || path[at] == '\\')
      CreateDirectoryW(WideOf(path.substr(0, at)).c_str(), nullptr);
  }
  return CreateDirectoryW(WideOf(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool WriteAll(HANDLE h, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, p, chunk, &n, nullptr) || n == 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

// A device (NUL, CON) or a pipe already there: written in place, never created.
using Producer = std::function<bool(const ChunkWriter& write)>;

bool Produce(HANDLE h, const Producer& produce) {
  return produce([h](const void* data, size_t size) { return WriteAll(h, data, size); });
}

bool WriteInPlace(HANDLE h, const std::string& shown, const Producer& produce, std::string* error) {
  bool ok = Produce(h, produce);
  DWORD code = GetLastError();
  CloseHandle(h);
  return ok || FailedWith(shown, code, error);
}

// What stands at `target`, opened when it is a device or a pipe; INVALID_HANDLE_VALUE
// otherwise (a file, a link, nothing).
HANDLE DeviceAt(const std::wstring& target) {
  const HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  if (GetFileType(h) == FILE_TYPE_DISK) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

bool WriteBesideAndMove(int dirFd, const std::string& name, const std::string& shown,
                        const Producer& produce, std::string* error) {
  const std::wstring target = Child(dirFd, name);
  const DWORD attributes = AttributesAt(target);
  if (IsFolder(attributes) && !IsReparsePoint(attributes)) return Failed(shown, EISDIR, error);
  if (!IsReparsePoint(attributes)) {
    const HANDLE device = DeviceAt(target);
    if (device != INVALID_HANDLE_VALUE) return WriteInPlace(device, shown, produce, error);
  }
  std::wstring temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = Child(dirFd, "." + name + ".part" + std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(attempt));
    // CREATE_NEW never follows a link: whatever stands at that name makes it fail.
    h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return FailedWith(shown, GetLastError(), error);
  }
  if (h == INVALID_HANDLE_VALUE) return Failed(shown, EEXIST, error);
  bool ok = Produce(h, produce) && FlushFileBuffers(h);
  DWORD code = ok ? 0 : GetLastError();
  if (!CloseHandle(h) && ok) ok = false, code = GetLastError();
  if (ok && !MoveFileExW(temp.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ok = false, code = GetLastError();
  if (!ok) {
    DeleteFileW(temp.c_str());
    return FailedWith(shown, code, error);
  }
  return true;
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) _close(fd_);
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept {
  *this = std::move(other);
}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) _close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool OutputFolder::Open(const std::string& path, bool create, std::string* error) {
  std::string shown = path.empty() ? "." : path;
  if (create && !MakeFolders(shown)) return FailedWith(shown, GetLastError(), error);
  DWORD code = 0;
  bool notFolder = false;
  const int fd = HoldFolder(WideOf(shown), false, &code, &notFolder);
  if (fd < 0) return FailedWith(shown, code, error);
  if (fd_ >= 0) _close(fd_);
  fd_ = fd;
  path_ = path;
  return true;
}

bool OutputFolder::OpenFolder(const std::string& name, OutputFolder* folder, std::string* error,
                              bool create) const {
  std::string shown = Joined(path_, name);
  if (!PlainName(name)) return Failed(shown, EINVAL, error);
  const std::wstring path = Child(fd_, name);
  if (create && !CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return FailedWith(shown, GetLastError(), error);
  DWORD code = 0;
  bool notFolder = false;
  const int fd = HoldFolder(path, true, &code, &notFolder);
  if (fd < 0) {
    if (notFolder) {
      *error = shown + ": not a folder (a link or a file is in its place), refusing to write there";
      return false;
    }
    return FailedWith(shown, code, error);
  }
  OutputFolder opened;
  opened.fd_ = fd;
  opened.path_ = shown;
  *folder = std::move(opened);
  return true;
}

bool OutputFolder::Write(const std::string& name, const void* data, size_t size,
                         std::string* error) const {
  return WriteStreamed(
      name, [&](const ChunkWriter& write) { return write(data, size); }, error);
}

bool OutputFolder::WriteStreamed(const std::string& name,
                                 const std::function<bool(const ChunkWriter& write)>& produce,
                                 std::string* error) const {
  std::string shown = Joined(path_, name);
  if (fd_ < 0) return Failed(shown, EBADF, error);
  if (!PlainName(name)) return Failed(shown, EINVAL, error);
  return WriteBesideAndMove(fd_, name, shown, produce, error);
}

bool OutputFolder::Replace(const std::string& name, const std::string& text,
                           std::string* error) const {
  // A device cannot be removed on Windows, and a pipe is gone once its last end closes.
  return Write(name, text, error);
}

bool OutputFolder::Remove(const std::string& name, std::string* error) const {
  std::string shown = Joined(path_, name);
  if (fd_ < 0) return Failed(shown, EBADF, error);
  if (!PlainName(name)) return Failed(shown, EINVAL, error);
  const std::wstring path = Child(fd_, name);
  const DWORD attributes = AttributesAt(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (IsFolder(attributes) && !IsReparsePoint(attributes)) return Failed(shown, EISDIR, error);
  // A link to a folder is removed as a folder is, the folder it names left alone.
  const bool ok = IsFolder(attributes) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  if (!ok && GetLastError() != ERROR_FILE_NOT_FOUND)
    return FailedWith(shown, GetLastError(), error);
  return true;
}

bool OutputFolder::MoveTo(const std::string& name, const OutputFolder& to,
                          const std::string& toName, std::string* error) const {
  std::string shown = Joined(to.path_, toName);
  if (fd_ < 0 || to.fd_ < 0) return Failed(shown, EBADF, error);
  if (!PlainName(name) || !PlainName(toName)) return Failed(shown, EINVAL, error);
  if (!MoveFileExW(Child(fd_, name).c_str(), Child(to.fd_, toName).c_str(),
                   MOVEFILE_REPLACE_EXISTING))
    return FailedWith(shown, GetLastError(), error);
  return true;
}

std::vector<std::string> OutputFolder::Names() const {
  std::vector<std::string> names;
  if (fd_ < 0) return names;
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW((FolderPath(fd_) + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string n = Utf8OfWide(found.cFileName);
    if (n != "." && n != "..") names.push_back(n);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* error) {
  size_t slash = path.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Failed(path, EISDIR, error);
  if (!PlainName(name)) return Failed(path, EINVAL, error);
  OutputFolder out;
  return out.Open(folder, false, error) && out.Write(name, data, size, error);
}

bool StandardOutputWritten(std::string* error) {
  errno = 0;
  if (std::fflush(stdout) != 0) return Failed("standard output", errno ? errno : EIO, error);
  if (!std::ferror(stdout)) return true;
  // The failure came at an earlier write, whose reason is gone by now.
  *error = "standard output: not everything could be written (a full disk or a closed pipe)";
  return false;
}
