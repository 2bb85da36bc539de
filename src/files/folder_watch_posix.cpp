/*
 * Keeps one inotify watch per folder, since a watch does not reach into subfolders, and maps each
 * watch number to its relative folder so that an event's bare name can be made into a path. Open
 * sets up the watches, Take drains the queued events and adds new folders, and Wait calls Take
 * until things go quiet.
 */
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "files/folder_watch.h"

namespace fs = std::filesystem;

namespace {
// IN_CLOSE_WRITE reports a written file once its writer closes it, not at each write.
constexpr uint32_t kChanges =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF;
}

FolderWatch::~FolderWatch() {
  if (fd_ >= 0) close(fd_);
}

bool FolderWatch::Open(const std::string& folder, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return *error = folder + ": not a folder", false;
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return *error = std::string("cannot watch files: ") + std::strerror(errno), false;
  root_ = folder;
  int watch = inotify_add_watch(fd_, folder.c_str(), kChanges);
  if (watch < 0) return *error = folder + ": cannot be watched: " + std::strerror(errno), false;
  folders_[watch] = "";
  // The error-code calls end the walk on a failure instead of throwing, and linked folders get no
  // watch.
  for (fs::recursive_directory_iterator
           it(folder, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      Add(fs::path(it->path()).lexically_relative(folder).string());
  return true;
}

void FolderWatch::Add(const std::string& relative) {
  int watch = inotify_add_watch(fd_, (fs::path(root_) / relative).c_str(), kChanges);
  if (watch >= 0) folders_[watch] = relative;
}

bool FolderWatch::Take(int timeoutMs, std::vector<std::string>* changed) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  alignas(inotify_event) char buffer[16384];
  bool any = false;
  for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const inotify_event* e = reinterpret_cast<const inotify_event*>(at);
      // Events vary in length, so the step is taken before any `continue` below.
      at += sizeof(inotify_event) + e->len;
      auto folder = folders_.find(e->wd);
      // An event without a name concerns the watched folder itself and yields no entry.
      if (folder == folders_.end() || e->len == 0) continue;
      std::string name = (fs::path(folder->second) / e->name).lexically_normal().string();
      if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) Add(name);
      if (std::find(changed->begin(), changed->end(), name) == changed->end())
        changed->push_back(name);
      any = true;
    }
  }
  return any;
}

std::vector<std::string> FolderWatch::Wait(int timeoutMs, int quietMs) {
  std::vector<std::string> changed;
  if (fd_ < 0 || !Take(timeoutMs, &changed)) return changed;
  // Each batch restarts the quiet time: with quietMs 100 and changes at 0, 80 and 160 ms, the
  // answer comes at about 260 ms.
  while (Take(quietMs, &changed)) {
  }
  return changed;
}
