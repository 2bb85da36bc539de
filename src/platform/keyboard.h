// The BIOS keyboard buffer as a DOS program reads it: ASCII keys as one byte, extended keys
// as 0 followed by the scan code. At most 16 keys wait; a key pressed into a full buffer is
// lost, as on a PC.
#pragma once

#include <cstdint>
#include <deque>

// Scan codes of the extended keys the reader knows (second byte after 0).
enum ExtendedScan : uint8_t {
  kScanF1 = 59,
  kScanF2 = 60,
  kScanF3 = 61,
  kScanF4 = 62,
  kScanF5 = 63,
  kScanF6 = 64,
  kScanF7 = 65,
  kScanF8 = 66,
  kScanF9 = 67,
  kScanF10 = 68,
  kScanF11 = 133,
  kScanF12 = 134,
  kScanUp = 72,
  kScanLeft = 75,
  kScanRight = 77,
  kScanDown = 80,
};
enum AsciiKey : uint8_t { kKeyBackspace = 8, kKeyEnter = 13, kKeyEsc = 27, kKeySpace = 32 };

class Keyboard {
 public:
  static constexpr int kMaxKeys = 16;
  // A key with an ASCII code (1 byte).
  void PushAscii(uint8_t ascii);
  // An extended key: 0 then the scan code.
  void PushExtended(uint8_t scan);
  // The runtime's waiting-key test and the read of one byte without echo.
  bool KeyWaiting() const { return !bytes_.empty(); }
  uint8_t ReadByte();  // 0 when nothing waits
  void Clear() {
    bytes_.clear();
    keys_ = 0;
  }
  int KeysWaiting() const { return keys_; }

 private:
  std::deque<uint8_t> bytes_;
  int keys_ = 0;
  bool pendingScan_ = false;
};
