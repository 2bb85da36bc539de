#include "archive/packed_cache.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/input_file.h"

namespace fs = std::filesystem;

namespace {
constexpr char kSuffix[] = ".lzo";

// A 64-bit hash of `size` bytes, a word at a time (the entries are megabytes); `seed` makes
// independent ones.
uint64_t WordHash(const uint8_t* d, size_t size, uint64_t seed) {
  uint64_t h = seed ^ (size * 0xff51afd7ed558ccdULL);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, d + i, 8);
    h ^= w * 0xc4ceb9fe1a85ec53ULL;
    h = (h << 31 | h >> 33) * 0x9e3779b97f4a7c15ULL;
  }
  for (; i < size; ++i) h = (h ^ d[i]) * 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 29);
}

// A packed form is stored with a hash of its own bytes after it, so that a damaged file is
// known without unpacking it.
constexpr size_t kTrailerBytes = 8;
constexpr uint64_t kTrailerSeed = 0x5061636b65644c5aULL;

void AppendTrailer(std::vector<uint8_t>* packed) {
  uint64_t h = WordHash(packed->data(), packed->size(), kTrailerSeed);
  for (int k = 0; k < 8; ++k) packed->push_back(static_cast<uint8_t>(h >> (8 * k)));
}

// True (and the trailer taken off) when the file is a packed form as written.
bool TakeTrailer(std::vector<uint8_t>* file) {
  if (file->size() <= kTrailerBytes) return false;
  size_t n = file->size() - kTrailerBytes;
  uint64_t stored = 0;
  for (int k = 0; k < 8; ++k) stored |= static_cast<uint64_t>((*file)[n + k]) << (8 * k);
  if (stored != WordHash(file->data(), n, kTrailerSeed)) return false;
  file->resize(n);
  return true;
}
}  // namespace

std::string ContentKey(const std::vector<uint8_t>& data) {
  char key[33];
  std::snprintf(key, sizeof key, "%016" PRIx64 "%016" PRIx64,
                WordHash(data.data(), data.size(), 0x9e3779b97f4a7c15ULL),
                WordHash(data.data(), data.size(), 0x243f6a8885a308d3ULL));
  return key;
}

std::vector<uint8_t> PackedCache::Pack(const std::vector<uint8_t>& data) {
  std::string name = ContentKey(data) + kSuffix;
  used_.insert(name);
  std::vector<uint8_t> packed;
  std::string error;
  // LZO1X's worst case, as LzoPack allows for it, and the trailer.
  uint64_t largest = data.size() + data.size() / 16 + 64 + 3 + kTrailerBytes;
  if (!folder_.Path().empty() && ReadFileInside(folder_.Path(), name, largest, &packed, &error) &&
      TakeTrailer(&packed)) {
    ++found;
    return packed;
  }
  packed = LzoPack(data);
  ++packedAfresh;
  if (!packed.empty() && !folder_.Path().empty()) {
    std::vector<uint8_t> file = packed;
    AppendTrailer(&file);
    folder_.Write(name, file, &error);
  }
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
