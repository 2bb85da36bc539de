// What one magazine may make the reader hold, and reasons that say what failed when an entry
// that is there cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "archive_fixture.h"
#include "release_all.h"
#include "resource/resource.h"

namespace fs = std::filesystem;

namespace {

// An archive entry of `size` zero bytes, packed: a few kilobytes stand for many megabytes.
std::vector<ArchiveInput> Zeros(const std::string& name, size_t size) {
  return {{name, std::vector<uint8_t>(size, 0), 1}};
}

// One byte over the limit is tried through both sources, the archive and the loose file under
// data/, and both must give the same reason.
TEST(EntryLimits, AnEntryOverTheLimitIsRefusedBeforeItIsAllocated) {
  ArchiveFolder folder;
  folder.WriteArchive("vk_nerol.dat", Zeros("big.btm", kEntryLimitBytes + 1));
  folder.Write("data/loose.btm", std::vector<uint8_t>(kEntryLimitBytes + 1, 0));
  CResource res;
  res.SetFolder(folder.str());
  ASSERT_EQ(res.Open("vk_nerol.dat"), 1);
  int size = 0;
  // The caller owns what ReadFromArchive returns, unlike a block from Load, which the cache holds.
  // The unique_ptr frees it should the read succeed after all.
  std::unique_ptr<uint8_t[]> block(res.ReadFromArchive("big.btm", &size));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(res.LastProblem(), kResourceTooLarge);
  block.reset(res.ReadLooseFile("loose.btm", &size));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(res.LastProblem(), kResourceTooLarge);
  // Load ends the process where ReadFromArchive returns null, so it runs in a death test's child
  // process and `res` here is unaffected.
  EXPECT_EXIT(res.Load("big.btm"), testing::ExitedWithCode(1),
              "entry \"big.btm\" is larger than the 32 MiB");
}

TEST(EntryLimits, TheCacheHoldsAtMostItsLimitInAll) {
  ArchiveFolder folder;
  std::vector<ArchiveInput> inputs;
  // Each entry is 4 bytes under the 32 MiB entry limit, so none is refused for its own size. Four
  // come to 16 bytes under 128 MiB, and a fifth goes over.
  for (const char* name : {"a.btm", "b.btm", "c.btm", "d.btm", "e.btm"})
    inputs.push_back(Zeros(name, kEntryLimitBytes - 4)[0]);
  folder.WriteArchive("vk_nerol.dat", inputs);
  CResource res;
  res.SetFolder(folder.str());
  ASSERT_EQ(res.Open("vk_nerol.dat"), 1);
  for (const char* name : {"a.btm", "b.btm", "c.btm"}) res.Load(name);
  EXPECT_LE(res.CachedBytes(), kCacheLimitBytes);
  // The child starts with a, b and c held. Its loads of d and e do not reach this process, which
  // still holds three entries afterwards. The pattern's \w accepts either name as the one refused.
  EXPECT_EXIT(
      {
        res.Load("d.btm");
        res.Load("e.btm");
      },
      testing::ExitedWithCode(1), "entry \"\\w\\.btm\" would make the entries held at once");
  // What is let go makes room again.
  res.Release("a.btm");
  res.Load("d.btm");
  EXPECT_LE(res.CachedBytes(), kCacheLimitBytes);
  // Releasing has to come before the zero check, and also keeps the blocks from outliving `res`.
  ReleaseAll(res);
  EXPECT_EQ(res.CachedBytes(), 0u);
}

TEST(EntryReasons, AnArchiveCutShortWhileOpenIsSaidSo) {
  ArchiveFolder folder;
  fs::path archive = folder.WriteArchive(
      "vk_nerol.dat", {{"one.txt", NoiseBytes(5000, 1), 0}, {"two.txt", NoiseBytes(5000, 2), 0}});
  CResource res;
  res.SetFolder(folder.str());
  ASSERT_EQ(res.Open("vk_nerol.dat"), 1);
  // The cut comes after Open has succeeded, so the failure shows up in the read of the later
  // entry, two.txt, and not in opening.
  fs::resize_file(archive, fs::file_size(archive) - 100);
  int size = 0;
  std::unique_ptr<uint8_t[]> block(res.ReadFromArchive("two.txt", &size));
  EXPECT_EQ(block, nullptr);
  EXPECT_NE(res.LastProblem().find("shorter than when it was opened"), std::string::npos)
      << res.LastProblem();
  EXPECT_EXIT(res.Load("two.txt"), testing::ExitedWithCode(1),
              "entry \"two.txt\" cannot be read from the archive: the file is shorter");
  // The problem left by two.txt must be cleared by this call, or an absent entry would seem to
  // have failed for the earlier reason.
  block.reset(res.ReadFromArchive("nothere.txt", &size));
  EXPECT_EQ(res.LastProblem(), "") << "an entry that is not there has no problem, only absence";
}

TEST(EntryReasons, ADamagedPackedEntryIsNotCalledMissing) {
  ArchiveFolder folder;
  // A raw entry is written as given, without the packer. Its packedSize matches the 10 stored
  // bytes and 100 bytes from 10 is a modest claim, so what is wrong is the packed data itself.
  RawArchiveEntry bad;
  bad.name = "bad.vka";
  bad.flags = 1;
  bad.size = 100;
  bad.packedSize = 10;
  bad.stored.assign(10, 0xEE);
  folder.WriteRawArchive("vk_nerol.dat", {bad});
  CResource res;
  res.SetFolder(folder.str());
  ASSERT_EQ(res.Open("vk_nerol.dat"), 1);
  EXPECT_EXIT(res.Load("bad.vka"), testing::ExitedWithCode(1),
              "entry \"bad.vka\" is damaged in the archive");
}

}  // namespace
