// Files read whole from where others may have put pipes, devices and links: every file the
// reader and the toolkit read into memory goes through here.
//
// A file is opened without waiting (a pipe with no writer never answers), and only a
// regular file is read; its size is judged before a byte of it is held, so a file larger
// than the caller's bound is refused instead of read. Inside a folder (a magazine's source
// folder, a build's own cache) the path is walked one name at a time and a symbolic link
// anywhere on it is refused, so nothing read can lie outside the folder. The folder a user
// names is taken as named, links and all.
//
// Failure modes: false with `error` naming the file and the reason ("s/a.png: a named
// pipe, not a regular file", "s/leak: a symbolic link, not followed out of s",
// "s/big.png: 1073741824 bytes, more than the 100663296 taken"); `bytes` is then empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* bytes,
                     std::string* error);

// `relative` inside `folder`: no "..", not absolute, no link on the way.
bool ReadFileInside(const std::string& folder, const std::string& relative, uint64_t maxBytes,
                    std::vector<uint8_t>* bytes, std::string* error);

// The same walk and refusals without holding the file: its bytes go to `chunk` a piece at
// a time (nothing is read when `chunk` is empty), and its size to `size`.
bool ScanFileInside(const std::string& folder, const std::string& relative, uint64_t maxBytes,
                    const std::function<void(const uint8_t*, size_t)>& chunk, uint64_t* size,
                    std::string* error);
