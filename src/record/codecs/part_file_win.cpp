/*
 * Creates, renames and removes the part file with Win32 calls on wide paths, and sizes and seeks
 * it through the C runtime descriptor that creation returns. Creation and renaming turn the Win32
 * error into errno, so callers read one kind of reason; removal reports nothing.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "base/utf8_path.h"
#include "record/codecs/part_file.h"

namespace {

// Codes not listed become EIO; a sharing violation, such as a target another program holds open,
// reads as EACCES.
void SetErrno(DWORD code) {
  errno = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND     ? ENOENT
          : code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ? EACCES
          : code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS      ? EEXIST
          : code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL      ? ENOSPC
                                                                           : EIO;
}

}  // namespace

int CreatePartFile(const std::string& path) {
  const std::wstring wide = WideOf(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    // A link is removed itself (a link to a folder as a folder is); a folder stays, and the
    // creation below fails on it.
    const DWORD a = data.dwFileAttributes;
    if (!(a & FILE_ATTRIBUTE_DIRECTORY))
      DeleteFileW(wide.c_str());
    else if (a & FILE_ATTRIBUTE_REPARSE_POINT)
      RemoveDirectoryW(wide.c_str());
  }
  // CREATE_NEW fails if the name is still taken. While the handle is open others may read the file
  // but not write to it.
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrno(GetLastError());
    return -1;
  }
  // Once made, the descriptor owns the handle and closing it closes both; the handle is closed
  // here only when there is no descriptor.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

int64_t PartFileSize(int fd) {
  struct _stat64 st;
  return _fstat64(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int64_t SeekPartFile(int fd, int64_t offset, int whence) {
  return _lseeki64(fd, offset, whence);
}

bool MovePartFile(const std::string& part, const std::string& target) {
  if (MoveFileExW(WideOf(part).c_str(), WideOf(target).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  SetErrno(GetLastError());
  return false;
}

void RemovePartFile(const std::string& part) {
  DeleteFileW(WideOf(part).c_str());
}
