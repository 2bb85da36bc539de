/*
 * Opens a file, judges the open descriptor, and only then reads it in pieces. The public functions
 * differ in how they open (by plain path, or through OpenInside) and in where the bytes go (a
 * vector or a callback), and share Judge and ReadChunks. Judge must come first, as it supplies the
 * size that limits the reading.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/input_file.h"

namespace {

// O_NONBLOCK lets the open of a pipe return at once so that Judge can refuse it, and O_NOCTTY
// keeps a terminal from becoming the controlling one.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Owns one descriptor, with -1 for none. Copying is deleted because two owners would close the
// same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Returns false so that a caller can report and leave in one statement; OpenInside adds ", -1" to
// turn that into its own failure value.
bool Failed(const std::string& shown, const std::string& why, std::string* error) {
  if (error) *error = shown + ": " + why;
  return false;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a file";
}

// The opened file when it is a regular one within the bound.
bool Judge(int fd, const std::string& shown, uint64_t maxBytes, uint64_t* size,
           std::string* error) {
  // Asks about the open descriptor, not the path, so the file judged is the file read even if the
  // name is replaced meanwhile.
  struct stat st;
  if (::fstat(fd, &st) != 0) return Failed(shown, std::strerror(errno), error);
  if (!S_ISREG(st.st_mode))
    return Failed(shown, std::string(KindOf(st.st_mode)) + ", not a regular file", error);
  *size = static_cast<uint64_t>(st.st_size);
  // The bound itself is allowed: with maxBytes 100, a file of 100 bytes passes and one of 101 is
  // refused.
  if (*size > maxBytes)
    return Failed(
        shown,
        std::to_string(*size) + " bytes, more than the " + std::to_string(maxBytes) + " taken",
        error);
  return true;
}

// Reads at most `size` bytes (the file may shrink or grow while it is read: what is read is
// what there was, never more than was judged).
bool ReadChunks(int fd, const std::string& shown, uint64_t size,
                const std::function<void(const uint8_t*, size_t)>& chunk, std::string* error) {
  uint8_t buffer[65536];
  uint64_t left = size;
  while (left > 0) {
    // A size of 70000 is asked for as 65536 bytes and then 4464; a short read just leaves more for
    // the next turn.
    ssize_t n = ::read(fd, buffer, left < sizeof buffer ? left : sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(shown, std::strerror(errno), error);
    // The file ended before the judged size, which counts as success with fewer bytes.
    if (n == 0) break;
    chunk(buffer, static_cast<size_t>(n));
    left -= static_cast<uint64_t>(n);
  }
  return true;
}

bool ReadAll(int fd, const std::string& shown, uint64_t maxBytes, std::vector<uint8_t>* bytes,
             std::string* error) {
  uint64_t size = 0;
  if (!Judge(fd, shown, maxBytes, &size, error)) return false;
  // Reserved only after Judge, so the allocation is limited by maxBytes.
  bytes->reserve(static_cast<size_t>(size));
  auto keep = [bytes](const uint8_t* p, size_t n) { bytes->insert(bytes->end(), p, p + n); };
  if (ReadChunks(fd, shown, size, keep, error)) return true;
  // Drops the pieces already kept, so a failed read leaves nothing partial behind.
  bytes->clear();
  return false;
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The file `relative` names inside `folder`, opened one name at a time without following
// a link; -1 with `error` set when it cannot be.
int OpenInside(const std::string& folder, const std::string& relative, std::string* error) {
  std::string shown = Joined(folder, relative);
  if (relative.empty() || relative[0] == '/')
    return Failed(shown, "a path inside " + folder + " is needed", error), -1;
  // No O_NOFOLLOW here: the starting folder may itself be a link, unlike the names below it.
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return Failed(folder, std::strerror(errno), error), -1;
  std::string walked = folder;
  size_t at = 0;
  for (;;) {
    size_t slash = relative.find('/', at);
    std::string part = relative.substr(at, slash == std::string::npos ? slash : slash - at);
    bool last = slash == std::string::npos;
    at = last ? relative.size() : slash + 1;
    // Empty and "." parts are skipped, so "a//./b.png" opens "a" and then "b.png". As the last
    // part they name no file, so "a/" is refused.
    if (part.empty() || part == ".") {
      if (last) return Failed(shown, "a file name is needed", error), -1;
      continue;
    }
    walked = Joined(walked, part);
    // Refused wherever it stands, even in "a/../b", which would end up inside.
    if (part == "..") return Failed(shown, "a path that climbs out of " + folder, error), -1;
    // Opened relative to the folder already held, so renaming a folder that was passed cannot
    // redirect the walk.
    int fd = ::openat(dir.get(), part.c_str(),
                      (last ? kReadFlags : O_RDONLY | O_DIRECTORY | O_CLOEXEC) | O_NOFOLLOW);
    if (fd < 0) {
      // Saved because the fstatat below may overwrite errno. That call only picks the message; the
      // open has already failed.
      int code = errno;
      struct stat st;
      if (::fstatat(dir.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return Failed(walked, "a symbolic link, not followed out of " + folder, error), -1;
      if (code == ENOTDIR) return Failed(walked, "not a folder", error), -1;
      return Failed(walked, std::strerror(code), error), -1;
    }
    if (last) return fd;
    // Closes the parent only now that the child is open.
    dir.Reset(fd);
  }
}

}  // namespace

bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* bytes,
                     std::string* error) {
  bytes->clear();
  Fd fd(::open(path.c_str(), kReadFlags));
  if (fd.get() < 0) return Failed(path, std::strerror(errno), error);
  return ReadAll(fd.get(), path, maxBytes, bytes, error);
}

bool ReadFileInside(const std::string& folder, const std::string& relative, uint64_t maxBytes,
                    std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  Fd fd(OpenInside(folder, relative, error));
  return fd.get() >= 0 && ReadAll(fd.get(), Joined(folder, relative), maxBytes, bytes, error);
}

bool ScanFileInside(const std::string& folder, const std::string& relative, uint64_t maxBytes,
                    const std::function<void(const uint8_t*, size_t)>& chunk, uint64_t* size,
                    std::string* error) {
  Fd fd(OpenInside(folder, relative, error));
  std::string shown = Joined(folder, relative);
  if (fd.get() < 0 || !Judge(fd.get(), shown, maxBytes, size, error)) return false;
  // An empty `chunk` must not be called, as std::function would throw; the judged size is then the
  // whole answer. With a `chunk`, pieces may already have been delivered when a later read fails.
  return !chunk || ReadChunks(fd.get(), shown, *size, chunk, error);
}
