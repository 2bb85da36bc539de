// The packed entries kept between builds: the same archive as packing afresh, a packed form
// found again by content, and a damaged one never trusted.
#include "archive/packed_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {
struct CacheDir {
  CacheDir() {
    path = fs::temp_directory_path() / ("vkmag_packed_" + std::to_string(std::random_device()()));
    fs::create_directories(path);
  }
  ~CacheDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  PackedCache Open() const {
    OutputFolder folder;
    std::string error;
    EXPECT_TRUE(folder.Open(path.string(), false, &error)) << error;
    return PackedCache(std::move(folder));
  }
  fs::path path;
};

std::vector<uint8_t> Song(int seed) {
  std::vector<uint8_t> b(20000);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>((i / 7 + seed) % 13);
  return b;
}

TEST(PackedCache, GivesWhatPackingGivesAndFindsItAgainByContent) {
  CacheDir dir;
  std::vector<ArchiveInput> inputs = {{"a.xm", Song(1), -1}, {"b.xm", Song(2), -1}};
  std::vector<uint8_t> fresh = BuildArchive(inputs);
  PackedCache first = dir.Open();
  EXPECT_EQ(BuildArchive(inputs, first.Packer()), fresh);
  EXPECT_EQ(first.packedAfresh, 2);
  // One entry changed: only it is packed again, and the archive is the same as a fresh one.
  inputs[1].data = Song(3);
  PackedCache second = dir.Open();
  EXPECT_EQ(BuildArchive(inputs, second.Packer()), BuildArchive(inputs));
  EXPECT_EQ(second.found, 1);
  EXPECT_EQ(second.packedAfresh, 1);
  second.ForgetUnused();
  EXPECT_FALSE(fs::exists(dir.path / (ContentKey(Song(2)) + ".lzo")));
  EXPECT_TRUE(fs::exists(dir.path / (ContentKey(Song(1)) + ".lzo")));
}

TEST(PackedCache, ADamagedOrForeignPackedFormIsPackedAfresh) {
  CacheDir dir;
  std::vector<uint8_t> song = Song(1), expected = LzoPack(song);
  const std::vector<std::vector<uint8_t>> damaged = {
      {}, {1, 2, 3}, LzoPack(Song(2)), std::vector<uint8_t>(expected.begin(), expected.end() - 3)};
  for (const std::vector<uint8_t>& bytes : damaged) {
    std::ofstream(dir.path / (ContentKey(song) + ".lzo"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    PackedCache cache = dir.Open();
    EXPECT_EQ(cache.Pack(song), expected);
    EXPECT_EQ(cache.found, 0);
    // ...and what it wrote back is good.
    PackedCache again = dir.Open();
    EXPECT_EQ(again.Pack(song), expected);
    EXPECT_EQ(again.found, 1);
  }
}
}  // namespace
