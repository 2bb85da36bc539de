// The toolkit's one way of reading a whole file. Writing goes through files/output_file.h.
//
// Failure modes: false with `error` (when given) saying what failed ("a.png: Permission
// denied", "a.png: not a regular file"); `bytes` is then empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes,
                   std::string* error = nullptr);
