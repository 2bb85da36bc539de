#include "archive/packed_cache.h"

#include <lzo/lzo1x.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "files/input_file.h"

namespace fs = std::filesystem;

namespace {
constexpr char kSuffix[] = ".lzo";

// Two independent 64-bit hashes, FNV-1a and a multiply-rotate mix, side by side.
uint64_t Fnv(const std::vector<uint8_t>& d) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (uint8_t b : d) h = (h ^ b) * 0x100000001b3ULL;
  return h ^ d.size();
}

uint64_t Mix(const std::vector<uint8_t>& d) {
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ (d.size() * 0xff51afd7ed558ccdULL);
  size_t i = 0;
  for (; i + 8 <= d.size(); i += 8) {
    uint64_t w = 0;
    for (int k = 0; k < 8; ++k) w |= static_cast<uint64_t>(d[i + k]) << (8 * k);
    h ^= w * 0xc4ceb9fe1a85ec53ULL;
    h = (h << 31 | h >> 33) * 0x9e3779b97f4a7c15ULL;
  }
  for (; i < d.size(); ++i) h = (h ^ d[i]) * 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h * 0xc4ceb9fe1a85ec53ULL;
}

bool UnpacksTo(const std::vector<uint8_t>& packed, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(data.size());
  lzo_uint length = out.size();
  return lzo_init() == LZO_E_OK &&
         lzo1x_decompress_safe(packed.data(), packed.size(), out.data(), &length, nullptr) ==
             LZO_E_OK &&
         length == data.size() && out == data;
}
}  // namespace

std::string ContentKey(const std::vector<uint8_t>& data) {
  char key[33];
  std::snprintf(key, sizeof key, "%016" PRIx64 "%016" PRIx64, Fnv(data), Mix(data));
  return key;
}

std::vector<uint8_t> PackedCache::Pack(const std::vector<uint8_t>& data) {
  std::string name = ContentKey(data) + kSuffix;
  used_.insert(name);
  std::vector<uint8_t> packed;
  std::string error;
  // LZO1X's worst case, as LzoPack allows for it.
  uint64_t largest = data.size() + data.size() / 16 + 64 + 3;
  if (!folder_.Path().empty() && ReadFileInside(folder_.Path(), name, largest, &packed, &error) &&
      UnpacksTo(packed, data)) {
    ++found;
    return packed;
  }
  packed = LzoPack(data);
  ++packedAfresh;
  if (!packed.empty() && !folder_.Path().empty()) folder_.Write(name, packed, &error);
  return packed;
}

void PackedCache::ForgetUnused() {
  if (folder_.Path().empty()) return;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_.Path(), ec)) {
    std::string name = e.path().filename().string();
    if (name.size() == 32 + 4 && name.ends_with(kSuffix) && !used_.count(name) &&
        e.is_regular_file(ec))
      fs::remove(e.path(), ec);
  }
}
