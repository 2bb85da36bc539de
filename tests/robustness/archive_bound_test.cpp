// Regression: a packed archive entry whose claimed unpacked size no LZO1X stream of its
// packed size could reach made ReadFromArchive allocate that size first (up to 2 GiB from
// an archive of a few hundred bytes; found by the archive fuzzer as runs slowed to a crawl
// on page faults). Such an entry is now refused before anything is allocated, while the
// best ratio the packer really reaches still reads back.
#include <gtest/gtest.h>

#include <memory>

#include "archive_fixture.h"
#include "resource/resource.h"

namespace {

TEST(ArchiveBound, PackedEntryClaimingMoreThanLzoCanYieldIsRefused) {
  ArchiveFolder folder;
  std::vector<uint8_t> text = RepeatedBytes(2000, "vkmag ");
  std::vector<RawArchiveEntry> raw =
      PrepareArchiveEntries({{"big.txt", text, 1}, {"ok.txt", text, 1}});
  ASSERT_EQ(raw[0].flags & 1u, 1u);
  raw[0].size = 0x7FFFFFF0u;
  folder.WriteRawArchive("vk_nerol.dat", raw);
  CResource res;
  res.SetFolder(folder.str());
  ASSERT_EQ(res.Open("vk_nerol.dat"), 1);
  int size = 0;
  EXPECT_EQ(res.ReadFromArchive("big.txt", &size), nullptr);
  std::unique_ptr<uint8_t[]> ok(res.ReadFromArchive("ok.txt", &size));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(ok.get(), ok.get() + size), text);
}

TEST(ArchiveBound, MostCompressibleEntryStillReads) {
  // Four MiB of zeros: the packer's best ratio, far inside 256 bytes out per byte in.
  std::vector<uint8_t> zeros(4u << 20, 0);
  std::vector<RawArchiveEntry> raw = PrepareArchiveEntries({{"zeros.bin", zeros, 1}});
  ASSERT_EQ(raw[0].flags & 1u, 1u);
  EXPECT_LE(raw[0].size, 256ull * raw[0].packedSize + 256);
  ArchiveFolder folder;
  folder.WriteRawArchive("vk_nerol.dat", raw);
  CResource res;
  res.SetFolder(folder.str());
  ASSERT_EQ(res.Open("vk_nerol.dat"), 1);
  int size = 0;
  std::unique_ptr<uint8_t[]> block(res.ReadFromArchive("zeros.bin", &size));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(block.get(), block.get() + size), zeros);
}

}  // namespace
