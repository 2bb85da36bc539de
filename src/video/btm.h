// BTM pictures: unsigned 16-bit width and height, then width x height RGB565 pixels, top
// row first. Loaded entries are used in place; the reader never converts a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline uint16_t BtmWidth(const uint8_t* picture) {
  return static_cast<uint16_t>(picture[0] | (picture[1] << 8));
}
inline uint16_t BtmHeight(const uint8_t* picture) {
  return static_cast<uint16_t>(picture[2] | (picture[3] << 8));
}
// The pixel rows, 4 bytes after the start; row stride = width pixels. Pictures are kept
// 2-byte aligned (the cache and the canvases allocate them so).
inline uint16_t* BtmPixels(uint8_t* picture) {
  return reinterpret_cast<uint16_t*>(picture + 4);
}
inline const uint16_t* BtmPixels(const uint8_t* picture) {
  return reinterpret_cast<const uint16_t*>(picture + 4);
}
// Bytes a picture of that size takes: 4 + 2 x width x height.
inline size_t BtmBytes(uint32_t width, uint32_t height) {
  return 4 + 2 * static_cast<size_t>(width) * height;
}
// The longest side of a picture the reader accepts. Its screen is 640x480 and nothing is
// ever drawn outside it, so a larger picture only costs memory; 4096 leaves room for art
// made bigger than the screen and cut by the sprites' clipping, while one picture stays at
// most 32 MiB, an eighth of what a whole magazine may make the reader hold.
inline constexpr uint32_t kBtmMaxSide = 4096;
inline bool BtmSizeAllowed(uint32_t width, uint32_t height) {
  return width <= kBtmMaxSide && height <= kBtmMaxSide;
}
// True when an entry of `size` bytes holds the whole picture its header claims and that
// picture is within kBtmMaxSide: the one test of a picture, for the reader and the toolkit.
inline bool BtmFits(const uint8_t* picture, size_t size) {
  return picture && size >= 4 && BtmSizeAllowed(BtmWidth(picture), BtmHeight(picture)) &&
         size >= BtmBytes(BtmWidth(picture), BtmHeight(picture));
}

// A picture made in memory, pixels cleared to 0 (transparent). The vector's storage is the
// block; uint16_t elements keep it aligned.
class BtmPicture {
 public:
  BtmPicture(uint16_t width, uint16_t height) : words_(2 + static_cast<size_t>(width) * height, 0) {
    uint8_t* p = data();
    p[0] = static_cast<uint8_t>(width);
    p[1] = static_cast<uint8_t>(width >> 8);
    p[2] = static_cast<uint8_t>(height);
    p[3] = static_cast<uint8_t>(height >> 8);
  }
  uint8_t* data() { return reinterpret_cast<uint8_t*>(words_.data()); }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(words_.data()); }
  uint16_t width() const { return BtmWidth(data()); }
  uint16_t height() const { return BtmHeight(data()); }
  uint16_t* pixels() { return words_.data() + 2; }
  const uint16_t* pixels() const { return words_.data() + 2; }
  size_t bytes() const { return words_.size() * 2; }
  void Clear() { std::fill(words_.begin() + 2, words_.end(), 0); }

 private:
  std::vector<uint16_t> words_;
};
