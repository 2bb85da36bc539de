// The one way file data is read: little-endian values from a span of bytes, with a sticky
// failure flag. A read past the end yields zeros and sets the flag; callers check `ok()`
// once per record instead of after every field. Nothing here ever reads outside the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  bool ok() const { return ok_; }
  size_t size() const { return size_; }
  size_t position() const { return pos_; }
  size_t remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }

  // Moves to an absolute offset; an offset past the end fails (the end itself is allowed).
  bool Seek(size_t offset) {
    if (offset > size_) return Fail();
    pos_ = offset;
    return true;
  }
  bool Skip(size_t n) { return n <= remaining() ? (pos_ += n, true) : Fail(); }
  bool Has(size_t n) const { return ok_ && n <= remaining(); }

  uint8_t U8() {
    if (!Has(1)) return Fail(), 0;
    return data_[pos_++];
  }
  uint16_t U16() {
    if (!Has(2)) return Fail(), 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    if (!Has(4)) return Fail(), 0;
    uint32_t v = static_cast<uint32_t>(data_[pos_]) |
                 (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
                 (static_cast<uint32_t>(data_[pos_ + 2]) << 16) |
                 (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // Copies n bytes out; on failure the destination is zero-filled.
  bool Bytes(void* out, size_t n) {
    if (!Has(n)) {
      std::memset(out, 0, n);
      return Fail();
    }
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // A fixed-size name field: the bytes up to the first zero, or all `field` bytes.
  std::string FixedString(size_t field) {
    if (!Has(field)) return Fail(), std::string();
    const char* p = reinterpret_cast<const char*>(data_ + pos_);
    size_t n = strnlen(p, field);
    pos_ += field;
    return std::string(p, n);
  }
  const uint8_t* Here() const { return pos_ < size_ ? data_ + pos_ : nullptr; }

 private:
  bool Fail() {
    ok_ = false;
    return false;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Little-endian values at a known place, where no span is being walked: the blocks the
// virtual card fills and the VESA layer reads, the writers of the tools and the tests.
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
