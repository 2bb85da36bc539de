// The toolkit's one way of reading a whole file. Writing goes through files/output_file.h.
//
// Only a regular file is read (a pipe, a device or a folder is refused by name), and only
// up to `maxBytes`: its size is judged before it is read (files/input_file.h).
//
// Failure modes: false with `error` (when given) saying what failed ("a.png: Permission
// denied", "a.png: a named pipe, not a regular file"); `bytes` is then empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a command reads whole when it names no bound of its own.
inline constexpr uint64_t kReadWholeFileLimitBytes = 256ull << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes,
                   std::string* error = nullptr, uint64_t maxBytes = kReadWholeFileLimitBytes);
