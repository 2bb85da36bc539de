#include "record/codecs/ffv1_checksums.h"

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/crc.h>
#include <libavutil/intreadwrite.h>
}

namespace {
constexpr int kLengthBytes = 3;
constexpr int kAddedBytes = 5;  // the status byte and the checksum

struct Slice {
  int start, end;  // the slice with its length, [start, end) of the packet
};
}  // namespace

bool AddSliceChecksums(AVPacket* packet) {
  if (!packet || !packet->data || packet->size <= 0) return false;
  // Found from the end, last slice first: each one's length is in its last 3 bytes.
  std::vector<Slice> slices;
  for (int end = packet->size; end > 0;) {
    if (end < kLengthBytes) return false;
    const int start =
        end - kLengthBytes - static_cast<int>(AV_RB24(packet->data + end - kLengthBytes));
    if (start < 0) return false;
    slices.push_back({start, end});
    end = start;
  }
  const size_t size = static_cast<size_t>(packet->size) + slices.size() * kAddedBytes;
  AVBufferRef* out = av_buffer_alloc(size + AV_INPUT_BUFFER_PADDING_SIZE);
  if (!out) return false;
  const AVCRC* table = av_crc_get_table(AV_CRC_32_IEEE);
  uint8_t* to = out->data;
  for (auto s = slices.rbegin(); s != slices.rend(); ++s) {
    const size_t length = static_cast<size_t>(s->end - s->start);
    std::memcpy(to, packet->data + s->start, length);
    to[length] = 0;
    AV_WL32(to + length + 1, av_crc(table, 0, to, length + 1));
    to += length + kAddedBytes;
  }
  std::memset(to, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  av_buffer_unref(&packet->buf);
  packet->buf = out;
  packet->data = out->data;
  packet->size = static_cast<int>(size);
  return true;
}
