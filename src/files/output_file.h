// Files written where others may have put links: every file the toolkit and the headless
// host write goes through here.
//
// A file is written under a new name beside its target and renamed over it once the whole
// of it has reached the disk, so a failed write leaves nothing behind (and the old file as
// it was), and a symbolic link at the target's name is replaced, never followed. Folders
// below an OutputFolder are opened without following links: a link in their place is
// refused. The folder a user names is taken as named, links and all.
//
// A target that exists and is neither a regular file nor a link (a terminal, /dev/null,
// /dev/full, a pipe) is written in place, since it cannot be renamed over.
//
// Failure modes: every call returns false with `error` saying what failed and why
// ("out/a.png: No space left on device"); nothing is left half written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes `size` bytes on; false when they could not all be written.
using ChunkWriter = std::function<bool(const void* data, size_t size)>;

class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  OutputFolder(OutputFolder&& other) noexcept;
  OutputFolder& operator=(OutputFolder&& other) noexcept;

  // The folder `path` names, made (with its parents) when `create` and it is missing.
  bool Open(const std::string& path, bool create, std::string* error);
  // The folder `name` inside this one, made when missing (when `create`); a link there is
  // refused.
  bool OpenFolder(const std::string& name, OutputFolder* folder, std::string* error,
                  bool create = true) const;
  // `name` is a plain file name (no '/'); the file gets ordinary permissions (0666 less
  // the umask).
  bool Write(const std::string& name, const void* data, size_t size, std::string* error) const;
  bool Write(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error) const {
    return Write(name, bytes.data(), bytes.size(), error);
  }
  bool Write(const std::string& name, const std::string& text, std::string* error) const {
    return Write(name, text.data(), text.size(), error);
  }
  // As Write, for a file too large to be held: `produce` writes it a piece at a time (and
  // returns false, errno set, when it cannot).
  bool WriteStreamed(const std::string& name,
                     const std::function<bool(const ChunkWriter& write)>& produce,
                     std::string* error) const;
  // Writes as Write does, except that whatever stands at `name` (a pipe, a device) is
  // replaced too: for files that are the program's own.
  bool Replace(const std::string& name, const std::string& text, std::string* error) const;
  // Removes the file or link `name` in this folder (never what a link points to, never a
  // folder); one that is not there is no failure.
  bool Remove(const std::string& name, std::string* error) const;
  // Renames `name` here to `toName` in `to` (on the same disk), replacing what is there.
  bool MoveTo(const std::string& name, const OutputFolder& to, const std::string& toName,
              std::string* error) const;
  // The names in this folder, "." and ".." left out.
  std::vector<std::string> Names() const;
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// One file at `path`: its folder as named, the file as above.
bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* error);
inline bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes,
                            std::string* error) {
  return WriteOutputFile(path, bytes.data(), bytes.size(), error);
}
inline bool WriteOutputFile(const std::string& path, const std::string& text, std::string* error) {
  return WriteOutputFile(path, text.data(), text.size(), error);
}

// Flushes standard output and says whether everything written to it arrived (a full disk
// or a closed pipe makes this false, with `error` set).
bool StandardOutputWritten(std::string* error);
