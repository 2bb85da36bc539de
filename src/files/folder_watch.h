// A folder and everything below it, watched for saved changes through the system's file
// change notification (inotify), never by looking again and again.
//
// A change is a file written and closed, moved in or out, made or removed; folders made
// later are watched as they appear. Editors that save through a new file and a rename are
// seen as the rename.
//
// Failure modes: Open returns false with `error` when the system cannot watch the folder
// (no such folder, the watch limit reached); a folder below it that cannot be watched is
// left out.
#pragma once

#include <map>
#include <string>
#include <vector>

class FolderWatch {
 public:
  FolderWatch() = default;
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool Open(const std::string& folder, std::string* error);
  // The files that changed (relative to the folder, each once, in the order first seen),
  // waiting up to `timeoutMs` for the first; after one, changes that follow within
  // `quietMs` are taken too, so that one save is one answer. Empty when none came.
  std::vector<std::string> Wait(int timeoutMs, int quietMs);

 private:
  void Add(const std::string& relative);
  bool Take(int timeoutMs, std::vector<std::string>* changed);

  int fd_ = -1;
  std::string root_;
  std::map<int, std::string> folders_;  // watch -> folder relative to the root ("" = root)
};
