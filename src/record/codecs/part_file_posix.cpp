/*
 * Makes, measures, seeks and renames the part file with POSIX calls, which set errno themselves,
 * so a -1 or false is passed on untranslated.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "record/codecs/part_file.h"

int CreatePartFile(const std::string& path) {
  struct stat existing;
  if (lstat(path.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)) unlink(path.c_str());
  // O_EXCL makes the open fail if the name is still taken, or taken again after the unlink.
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int64_t PartFileSize(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int64_t SeekPartFile(int fd, int64_t offset, int whence) {
  return static_cast<int64_t>(lseek(fd, static_cast<off_t>(offset), whence));
}

bool MovePartFile(const std::string& part, const std::string& target) {
  return std::rename(part.c_str(), target.c_str()) == 0;
}

void RemovePartFile(const std::string& part) {
  std::remove(part.c_str());
}
