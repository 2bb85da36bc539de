// The recording's ".part" file, which is ours alone: made new (a link or anything else at
// its name is removed first, never followed) and written through our own descriptor, so a
// link planted in the folder cannot send the recording elsewhere; moved over the target's
// name once whole.
#pragma once

#include <cstdint>
#include <string>

// A C runtime descriptor open for writing, or -1 with errno set.
int CreatePartFile(const std::string& path);
// The file's size, or -1 with errno set.
int64_t PartFileSize(int fd);
// lseek over the whole 64-bit range; -1 with errno set.
int64_t SeekPartFile(int fd, int64_t offset, int whence);
// Renames the finished part over `target` (replacing what is there); false with errno set.
bool MovePartFile(const std::string& part, const std::string& target);
void RemovePartFile(const std::string& part);
