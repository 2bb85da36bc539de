/*
 * Judges a song's bytes in two independent ways. One walks the XM headers by their own size
 * fields, decoding nothing, and describes the first block that runs past the end. The other has
 * libxmp render the song in 20 ms steps until a sample is loud enough. Both ask ImsIsXmSong first
 * and decline anything it rejects.
 */
#include "platform/song_check.h"

#include <xmp.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "base/byte_reader.h"
#include "platform/ims.h"

namespace {
std::string Number(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 52000 gets it at i = 2,
    // giving 52,000.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Cut(const std::string& what, uint64_t needs, uint64_t at, size_t length) {
  return "is cut short: " + what + " needs " + Number(needs) + " bytes at " + Number(at) +
         " and the file ends at " + Number(length) + "; it would play silence there";
}

uint32_t U32(const uint8_t* b, size_t at) {
  return GetU32(b + at);
}
uint16_t U16(const uint8_t* b, size_t at) {
  return GetU16(b + at);
}
}  // namespace

std::string XmCutShort(const uint8_t* b, size_t length) {
  constexpr size_t kHeaderAt = 60;  // the header's own size field
  if (!ImsIsXmSong(b, length)) return "";
  if (length < kHeaderAt + 20) return Cut("the song's header", kHeaderAt + 20, 0, length);
  // The size field counts from its own offset, so a value of 276 puts the first pattern at 336.
  uint64_t at = kHeaderAt + static_cast<uint64_t>(U32(b, kHeaderAt));
  uint16_t patterns = U16(b, 70), instruments = U16(b, 72);
  for (uint16_t p = 0; p < patterns; ++p) {
    std::string name = "pattern " + std::to_string(p) + " of " + std::to_string(patterns);
    if (at + 9 > length) return Cut(name + "'s header", 9, at, length);
    // Must be read before `at` moves: the packed size sits inside the pattern header that the next
    // line steps over.
    uint64_t packed = U16(b, static_cast<size_t>(at) + 7);
    at += U32(b, static_cast<size_t>(at));
    if (at + packed > length) return Cut(name, packed, at, length);
    at += packed;
  }
  for (uint16_t i = 0; i < instruments; ++i) {
    std::string name = "instrument " + std::to_string(i + 1) + " of " + std::to_string(instruments);
    if (at + 29 > length) return Cut(name + "'s header", 29, at, length);
    uint64_t size = U32(b, static_cast<size_t>(at));
    uint16_t samples = U16(b, static_cast<size_t>(at) + 27);
    if (samples == 0) {
      at += size;
      continue;
    }
    if (at + 33 > length) return Cut(name + "'s header", 33, at, length);
    uint64_t sampleHeader = U32(b, static_cast<size_t>(at) + 29);
    uint64_t headers = at + size;
    if (headers + sampleHeader * samples > length)
      return Cut(name + "'s sample headers", sampleHeader * samples, headers, length);
    // An instrument's sample headers all come first, then the samples' data in the same order, so
    // `data` advances while `headers` stays put.
    uint64_t data = headers + sampleHeader * samples;
    for (uint16_t s = 0; s < samples; ++s) {
      if (headers + sampleHeader * s + 4 > length)
        return Cut(name + "'s sample headers", 4, headers + sampleHeader * s, length);
      uint64_t bytes = U32(b, static_cast<size_t>(headers + sampleHeader * s));
      if (data + bytes > length)
        return Cut("sample " + std::to_string(s + 1) + " of " + name, bytes, data, length);
      data += bytes;
    }
    at = data;
  }
  return "";
}

int SongSilentStartMs(const uint8_t* bytes, size_t length, int limitMs) {
  constexpr int kRate = 22050;
  constexpr int kLoud = 33;  // -60 dBFS of a 16-bit sample
  if (!ImsIsXmSong(bytes, length) || length > static_cast<size_t>(LONG_MAX)) return -1;
  xmp_context c = xmp_create_context();
  if (!c) return -1;
  int heard = -1;
  if (xmp_load_module_from_memory(c, bytes, static_cast<long>(length)) == 0) {
    if (xmp_start_player(c, kRate, 0) == 0) {
      std::vector<int16_t> buffer(2 * kRate / 50);  // 20 ms of stereo
      int rendered = 0;
      heard = limitMs;
      while (rendered < limitMs && heard == limitMs) {
        // The loop count of 1 ends playback once the song would repeat; a song silent until then
        // keeps limitMs.
        if (xmp_play_buffer(c, buffer.data(), static_cast<int>(buffer.size() * 2), 1) != 0) break;
        for (size_t i = 0; i < buffer.size(); ++i)
          if (std::abs(buffer[i]) > kLoud) {
            // Left and right alternate, so i / 2 is the frame: with 40 ms rendered, i = 441 gives
            // 40 + 220 * 1000 / 22050 = 49 ms.
            heard = rendered + static_cast<int>(i / 2 * 1000 / kRate);
            break;
          }
        rendered += 20;
      }
      xmp_end_player(c);
    }
    xmp_release_module(c);
  }
  xmp_free_context(c);
  return heard;
}
