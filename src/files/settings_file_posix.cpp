// Where the settings file is on Linux and how it is written: beside the old one through the
// folder held open, renamed over it, never through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/settings_file.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFileBytes = kSettingsFileLimitBytes;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool IsSymlink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

std::string DefaultSettingsPath() {
  std::string config = Env("XDG_CONFIG_HOME");
  // A relative folder in the variable is to be ignored, as if it were not set.
  if (config.empty() || config[0] != '/') {
    const std::string home = Env("HOME");
    if (home.empty()) return "";
    config = home + "/.config";
  }
  return config + "/vkmag/vkmag.ini";
}

bool WriteSettingsFile(const std::string& path, const std::vector<SettingLine>& values,
                       std::string* error) {
  const fs::path file(path);
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (IsSymlink(folder.string()) || IsSymlink(path)) {
    *error = "it is a symbolic link; not written through";
    return false;
  }
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    *error = std::string("cannot open its folder: ") + std::strerror(errno);
    return false;
  }
  // The old text, read through the folder we hold, and never through a link.
  std::string old;
  mode_t mode = 0600;
  const std::string name = file.filename().string();
  const int in = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  const int openError = errno;
  std::string refused;  // why the old file is kept as it is
  if (in < 0 && openError != ENOENT) refused = std::strerror(openError);
  if (in >= 0) {
    struct stat st {};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
      refused = "not a regular file";
    } else {
      mode = st.st_mode & 0777;
      char buffer[4096];
      ssize_t n;
      while ((n = read(in, buffer, sizeof buffer)) > 0 && old.size() <= kMaxFileBytes)
        old.append(buffer, static_cast<size_t>(n));
      if (n < 0) refused = std::strerror(errno);
      if (old.size() > kMaxFileBytes)
        refused = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    }
    close(in);
  }
  if (!refused.empty()) {
    *error = refused + "; left as it is";
    close(dir);
    return false;
  }
  const std::string text = UpdateSettingsText(old, values);
  const std::string temp = "." + name + ".new-" + std::to_string(getpid());
  unlinkat(dir, temp.c_str(), 0);  // left by a run that died while writing
  const int out =
      openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  bool ok = out >= 0;
  if (ok) {
    size_t done = 0;
    while (ok && done < text.size()) {
      const ssize_t n = write(out, text.data() + done, text.size() - done);
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(out) == 0;
    ok = close(out) == 0 && ok;
    ok = ok && renameat(dir, temp.c_str(), dir, name.c_str()) == 0;
    if (!ok) unlinkat(dir, temp.c_str(), 0);
  }
  if (!ok) *error = std::strerror(errno);
  close(dir);
  return ok;
}
