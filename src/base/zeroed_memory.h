// A block of bytes that starts as zeros without being written: the system hands out zeroed
// pages as they are first touched, so the part a program never uses costs nothing at start
// (the card's 2 MiB of which a frame takes 600 KiB, the virtual PC's first megabyte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

class ZeroedMemory {
 public:
  explicit ZeroedMemory(size_t size)
      : bytes_(size ? static_cast<uint8_t*>(std::calloc(size, 1)) : nullptr), size_(size) {
    if (size && !bytes_) throw std::bad_alloc();
  }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
  size_t size_;
};
