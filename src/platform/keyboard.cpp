#include "platform/keyboard.h"

void Keyboard::PushAscii(uint8_t ascii) {
  if (keys_ >= kMaxKeys) return;
  bytes_.push_back(ascii);
  ++keys_;
}

void Keyboard::PushExtended(uint8_t scan) {
  if (keys_ >= kMaxKeys) return;
  bytes_.push_back(0);
  bytes_.push_back(scan);
  ++keys_;
}

uint8_t Keyboard::ReadByte() {
  if (bytes_.empty()) return 0;
  uint8_t b = bytes_.front();
  bytes_.pop_front();
  // A key leaves the buffer with its last byte: the scan code of an extended key.
  if (pendingScan_) {
    pendingScan_ = false;
    --keys_;
  } else if (b == 0 && !bytes_.empty()) {
    pendingScan_ = true;
  } else {
    --keys_;
  }
  return b;
}
