// The folder watch on Windows: ReadDirectoryChangesW on the folder and all below it (new
// folders are in it at once), the names given back with '/' as on Linux.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/folder_watch.h"
#include "files/windows_files.h"

namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

HANDLE HandleOf(int fd) {
  return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
}

}  // namespace

FolderWatch::~FolderWatch() {
  if (fd_ >= 0) _close(fd_);
}

bool FolderWatch::Open(const std::string& folder, std::string* error) {
  const HANDLE h =
      CreateFileW(WideOf(folder).c_str(), FILE_LIST_DIRECTORY,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = folder + ": " + std::strerror(ErrnoOf(GetLastError()));
    return false;
  }
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY);
  if (fd_ < 0) {
    CloseHandle(h);
    *error = folder + ": cannot be watched";
    return false;
  }
  root_ = folder;
  return true;
}

bool FolderWatch::Take(int timeoutMs, std::vector<std::string>* changed) {
  alignas(DWORD) char buffer[16384];
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE dir = HandleOf(fd_);
  DWORD n = 0;
  bool got = false;
  if (ReadDirectoryChangesW(dir, buffer, sizeof buffer, TRUE, kChanges, nullptr, &overlapped,
                            nullptr)) {
    if (WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0) {
      got = GetOverlappedResult(dir, &overlapped, &n, FALSE) && n > 0;
    } else {
      CancelIoEx(dir, &overlapped);
      GetOverlappedResult(dir, &overlapped, &n, TRUE);
    }
  }
  CloseHandle(overlapped.hEvent);
  if (!got) return false;
  for (DWORD at = 0;;) {
    const auto* e = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
    std::string name = Utf8OfWide(std::wstring(e->FileName, e->FileNameLength / sizeof(wchar_t)));
    std::replace(name.begin(), name.end(), '\\', '/');
    if (std::find(changed->begin(), changed->end(), name) == changed->end())
      changed->push_back(name);
    if (e->NextEntryOffset == 0) break;
    at += e->NextEntryOffset;
  }
  return true;
}

std::vector<std::string> FolderWatch::Wait(int timeoutMs, int quietMs) {
  std::vector<std::string> changed;
  if (fd_ < 0 || !Take(timeoutMs, &changed)) return changed;
  while (Take(quietMs, &changed)) {
  }
  return changed;
}
