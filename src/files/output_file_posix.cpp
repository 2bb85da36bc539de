/*
 * Writes files relative to a held folder descriptor, so once a folder is open, renaming it or
 * changing its path does not redirect later work. Open or OpenFolder must succeed first; until
 * then fd_ is -1 and calls that write, remove or move fail with EBADF. The write calls end in
 * WriteStreamed, which checks the name and has the producer fill either a temporary file that is
 * renamed over the target or, for a device or pipe, the target itself. path_ serves only to build
 * the paths shown in messages.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "files/output_file.h"

namespace {

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool Failed(const std::string& what, int code, std::string* error) {
  *error = what + ": " + std::strerror(code);
  return false;
}

// A zero byte is refused because c_str() would end the name there, and a different file from the
// one checked would be opened.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  // write may take only part of the data: if 4 of 10 bytes go, p moves on by 4 and the loop tries
  // the other 6. Size 0 succeeds without a call.
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Makes every missing folder of `path` in turn, as `mkdir -p` does.
bool MakeFolders(const std::string& path) {
  // Starting at 1 keeps a leading '/' from yielding an empty part. "a/b" makes "a" at 1 and "a/b"
  // at 3, where the end of the string stands in for a slash.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A device, a pipe or a terminal already there: written in place, never created.
// What goes into a file: handed a writer for the file's descriptor, it writes everything
// and says whether it could.
using Producer = std::function<bool(const ChunkWriter& write)>;

bool Produce(int fd, const Producer& produce) {
  return produce([fd](const void* data, size_t size) { return WriteAll(fd, data, size); });
}

bool WriteInPlace(int dirFd, const std::string& name, const std::string& shown,
                  const Producer& produce, std::string* error) {
  // Opened without waiting: a pipe nobody reads would hold the program for ever.
  int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && errno == ENXIO) {
    *error = shown + ": a named pipe that nobody reads";
    return false;
  }
  if (fd < 0) return Failed(shown, errno, error);
  int flags = ::fcntl(fd, F_GETFL);
  // Waiting is switched back on once the target is open, otherwise a slow reader would give
  // EAGAIN, which WriteAll takes as a failure.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // Cleared so that a producer failing without setting errno is reported as EIO and not with a
  // stale reason.
  errno = 0;
  bool ok = Produce(fd, produce);
  int code = errno ? errno : EIO;
  if (::close(fd) != 0 && ok) ok = false, code = errno;
  return ok || Failed(shown, code, error);
}

bool WriteBesideAndRename(int dirFd, const std::string& name, const std::string& shown,
                          const Producer& produce, std::string* error) {
  struct stat st;
  // The link itself is examined, not what it points to, so a link goes on to the rename below, as
  // does a missing target.
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISLNK(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return Failed(shown, EISDIR, error);
    return WriteInPlace(dirFd, name, shown, produce, error);
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // For "a.png" in process 1234 the first try is ".a.png.part1234-0". A name already taken moves
    // on to the next number, up to 100 tries.
    temp = "." + name + ".part" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    // O_EXCL with O_CREAT never follows a link: whatever stands at that name makes it fail.
    fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Failed(shown, errno, error);
  }
  if (fd < 0) return Failed(shown, EEXIST, error);
  errno = 0;
  // The data is flushed before the rename, so that a crash cannot leave the target's name on
  // contents that never reached the disk.
  bool ok = Produce(fd, produce) && ::fsync(fd) == 0;
  int code = errno ? errno : EIO;
  // The code was saved before close, which may change errno; a close failure counts only when
  // nothing failed earlier.
  if (::close(fd) != 0 && ok) ok = false, code = errno;
  if (ok && ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) ok = false, code = errno;
  if (!ok) {
    ::unlinkat(dirFd, temp.c_str(), 0);
    return Failed(shown, code, error);
  }
  return true;
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

// fd_ starts at -1 from its initializer, so the assignment finds nothing to close.
OutputFolder::OutputFolder(OutputFolder&& other) noexcept {
  *this = std::move(other);
}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // The source is left with -1, so its destructor does not close the descriptor that now belongs
    // here.
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool OutputFolder::Open(const std::string& path, bool create, std::string* error) {
  std::string shown = path.empty() ? "." : path;
  if (create && !MakeFolders(shown)) return Failed(shown, errno, error);
  int fd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failed(shown, errno, error);
  // The old folder is let go only after the new one has opened, so a failed Open leaves this
  // object as it was.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  path_ = path;
  return true;
}

bool OutputFolder::OpenFolder(const std::string& name, OutputFolder* folder, std::string* error,
                              bool create) const {
  std::string shown = Joined(path_, name);
  if (!PlainName(name)) return Failed(shown, EINVAL, error);
  // EEXIST is accepted whatever stands there; the openat below then refuses a link or a file.
  if (create && ::mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST)
    return Failed(shown, errno, error);
  int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      *error = shown + ": not a folder (a link or a file is in its place), refusing to write there";
      return false;
    }
    return Failed(shown, errno, error);
  }
  // The caller's folder is touched only on success, and the move closes whatever it held before.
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
  return WriteBesideAndRename(fd_, name, shown, produce, error);
}

bool OutputFolder::Replace(const std::string& name, const std::string& text,
                           std::string* error) const {
  struct stat st;
  // Only a special file is removed first. Bad names, an unopened folder and a directory in the way
  // fall through to Write, which reports them.
  if (fd_ >= 0 && PlainName(name) && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode) && !Remove(name, error))
    return false;
  return Write(name, text, error);
}

bool OutputFolder::Remove(const std::string& name, std::string* error) const {
  std::string shown = Joined(path_, name);
  if (fd_ < 0) return Failed(shown, EBADF, error);
  if (!PlainName(name)) return Failed(shown, EINVAL, error);
  if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) return Failed(shown, errno, error);
  return true;
}

bool OutputFolder::MoveTo(const std::string& name, const OutputFolder& to,
                          const std::string& toName, std::string* error) const {
  std::string shown = Joined(to.path_, toName);
  if (fd_ < 0 || to.fd_ < 0) return Failed(shown, EBADF, error);
  if (!PlainName(name) || !PlainName(toName)) return Failed(shown, EINVAL, error);
  // The rename fails across file systems. Messages name the destination, even when the source is
  // what is missing.
  if (::renameat(fd_, name.c_str(), to.fd_, toName.c_str()) != 0)
    return Failed(shown, errno, error);
  return true;
}

std::vector<std::string> OutputFolder::Names() const {
  std::vector<std::string> names;
  // A fresh descriptor is opened because closedir closes the one it is given, and fd_ must stay
  // open. Failure gives an empty list, just as an empty folder does.
  int fd = fd_ >= 0 ? ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(dir);
  return names;
}

bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* error) {
  size_t slash = path.find_last_of('/');
  // The slash is kept so that "/a.png" opens "/"; an empty folder would mean the current one.
  // "out/a.png" splits into "out/" and "a.png", while "out/" leaves no name and fails below.
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!PlainName(name)) return Failed(path, EISDIR, error);
  OutputFolder out;
  return out.Open(folder, false, error) && out.Write(name, data, size, error);
}

bool StandardOutputWritten(std::string* error) {
  errno = 0;
  if (std::fflush(stdout) != 0) return Failed("standard output", errno ? errno : EIO, error);
  // A flush can succeed with nothing left to send after an earlier write failed, so the stream's
  // error flag is checked too.
  if (!std::ferror(stdout)) return true;
  // The failure came at an earlier write, whose reason is gone by now.
  *error = "standard output: not everything could be written (a full disk or a closed pipe)";
  return false;
}
