// FNV-1a, 64 bits: a fingerprint of bytes, to tell whether something must be made again
// and to name what was made from them. Not a defence against someone who wants two inputs
// to collide; every use keys caches of the user's own files.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ContentHash {
 public:
  // Each piece is followed by its length, so ("ab", "c") and ("a", "bc") differ.
  ContentHash& Add(const void* data, size_t size) {
    Stream(static_cast<const uint8_t*>(data), size);
    return Add8(size);
  }
  // Bytes as they come, with no length after them: a file read a piece at a time.
  ContentHash& Stream(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) h_ = (h_ ^ data[i]) * kPrime;
    return *this;
  }
  ContentHash& Add(const std::vector<uint8_t>& b) { return Add(b.data(), b.size()); }
  ContentHash& Add(const std::string& s) { return Add(s.data(), s.size()); }
  ContentHash& Add(int64_t v) { return Add8(static_cast<uint64_t>(v)); }
  uint64_t Value() const { return h_; }
  // 16 lower-case hex digits.
  std::string Hex() const {
    char out[17];
    std::snprintf(out, sizeof out, "%016" PRIx64, h_);
    return out;
  }

 private:
  static constexpr uint64_t kPrime = 0x100000001b3ULL;
  ContentHash& Add8(uint64_t v) {
    for (int i = 0; i < 8; ++i) h_ = (h_ ^ ((v >> (8 * i)) & 0xFF)) * kPrime;
    return *this;
  }
  uint64_t h_ = 0xcbf29ce484222325ULL;
};
