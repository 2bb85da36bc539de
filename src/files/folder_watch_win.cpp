// The folder watch on Windows: ReadDirectoryChangesW on the folder and all below it (new
// folders are in it at once), the names given back with '/' as on Linux.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "files/folder_watch.h"
#include "files/windows_files.h"

namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// The class stores a C descriptor, while the Windows calls need the handle beneath it.
HANDLE HandleOf(int fd) {
  return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
}

// The read kept waiting on each watched folder between one Wait and the next, so no change
// in between is missed (the watch holds only a descriptor).
struct Pending {
  // The system writes into `overlapped` and `buffer` while a read is outstanding, so this object
  // must neither move nor be freed until then. Holding it by unique_ptr keeps its address fixed
  // when the map changes.
  OVERLAPPED overlapped{};
  alignas(DWORD) char buffer[16384];
  bool issued = false;
};

std::map<int, std::unique_ptr<Pending>>& PendingReads() {
  static std::map<int, std::unique_ptr<Pending>> reads;
  return reads;
}

void Issue(int fd, Pending* p) {
  // The event is a manual-reset one, so it must be cleared before each read or the next wait would
  // return at once.
  ResetEvent(p->overlapped.hEvent);
  p->issued = ReadDirectoryChangesW(HandleOf(fd), p->buffer, sizeof p->buffer, TRUE, kChanges,
                                    nullptr, &p->overlapped, nullptr) != 0;
}

}  // namespace

FolderWatch::~FolderWatch() {
  if (fd_ < 0) return;
  auto it = PendingReads().find(fd_);
  if (it != PendingReads().end()) {
    Pending& p = *it->second;
    DWORD n = 0;
    // Cancelling only asks for the read to end; the waiting GetOverlappedResult makes sure the
    // system has finished with the buffer before it is freed.
    if (p.issued && CancelIoEx(HandleOf(fd_), &p.overlapped))
      GetOverlappedResult(HandleOf(fd_), &p.overlapped, &n, TRUE);
    CloseHandle(p.overlapped.hEvent);
    PendingReads().erase(it);
  }
  // Closes the underlying handle too, so there is no separate CloseHandle for it.
  _close(fd_);
}

bool FolderWatch::Open(const std::string& folder, std::string* error) {
  if (!IsFolder(AttributesAt(WideOf(folder)))) return *error = folder + ": not a folder", false;
  // Backup semantics are required to open a folder, and overlapped mode lets Take wait with a time
  // limit. The sharing flags let other programs go on writing, renaming and deleting there.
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
    // The descriptor owns the handle only once _open_osfhandle succeeds; until then it is closed
    // here.
    CloseHandle(h);
    *error = folder + ": cannot be watched";
    return false;
  }
  auto pending = std::make_unique<Pending>();
  pending->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The first read starts before Open returns, so changes made between Open and the first Wait are
  // collected.
  Issue(fd_, pending.get());
  PendingReads()[fd_] = std::move(pending);
  root_ = folder;
  return true;
}

bool FolderWatch::Take(int timeoutMs, std::vector<std::string>* changed) {
  auto it = PendingReads().find(fd_);
  if (it == PendingReads().end()) return false;
  Pending& p = *it->second;
  if (!p.issued) Issue(fd_, &p);
  // A timeout leaves the read outstanding, and a later Take picks up its result.
  if (!p.issued ||
      WaitForSingleObject(p.overlapped.hEvent, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
    return false;
  DWORD n = 0;
  const bool got = GetOverlappedResult(HandleOf(fd_), &p.overlapped, &n, FALSE) && n > 0;
  std::vector<std::string> names;
  for (DWORD at = 0; got;) {
    const auto* e = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(p.buffer + at);
    // FileNameLength counts bytes and the name has no terminator: 10 bytes are 5 wchar_t here.
    std::string name = Utf8OfWide(std::wstring(e->FileName, e->FileNameLength / sizeof(wchar_t)));
    std::replace(name.begin(), name.end(), '\\', '/');
    names.push_back(name);
    if (e->NextEntryOffset == 0) break;
    at += e->NextEntryOffset;
  }
  // The next read reuses the same buffer, so the names had to be copied out first.
  Issue(fd_, &p);
  for (const std::string& name : names)
    if (std::find(changed->begin(), changed->end(), name) == changed->end())
      changed->push_back(name);
  return got;
}

std::vector<std::string> FolderWatch::Wait(int timeoutMs, int quietMs) {
  std::vector<std::string> changed;
  if (fd_ < 0 || !Take(timeoutMs, &changed)) return changed;
  while (Take(quietMs, &changed)) {
  }
  return changed;
}
