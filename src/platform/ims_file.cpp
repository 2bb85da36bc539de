/*
 * Serves bytes from a borrowed memory block: Open sets the view, and Read and Seek keep the
 * position between 0 and the length.
 */
#include <algorithm>
#include <cstring>

#include "platform/ims.h"

int mbinfile::Open(const void* data, uint32_t length) {
  data_ = static_cast<const uint8_t*>(data);
  length_ = data_ ? length : 0;
  position_ = 0;
  return 1;
}

int mbinfile::Close() {
  // The bytes belong to whoever handed them over; only the view ends here.
  data_ = nullptr;
  length_ = 0;
  position_ = 0;
  return 1;
}

int32_t mbinfile::Read(void* buffer, int32_t length) {
  if (!data_ || length <= 0) return 0;
  // The subtraction cannot wrap because position_ stays at or below length_; with 10 bytes and
  // position 8, a request for 5 copies 2.
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(length), length_ - position_);
  std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  return static_cast<int32_t>(n);
}

int32_t mbinfile::Seek(int32_t position) {
  position_ = static_cast<uint32_t>(std::clamp<int64_t>(position, 0, length_));
  return static_cast<int32_t>(position_);
}
