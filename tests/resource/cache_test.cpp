// The cache of CResource: one shared block per name, counted, released by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "release_all.h"
#include "resource/resource.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The cache's names, newest first.
std::vector<std::string> CachedNames(const CResource& resource) {
  std::vector<std::string> names;
  for (const CacheNode* node = resource.CacheHead(); node; node = node->next) {
    // A 12-character name such as "verylongname" fills the node's name with no room for a
    // terminating zero, so the length is capped at 12 instead of reading on for a zero.
    names.emplace_back(node->name, strnlen(node->name, 12));
  }
  return names;
}

int CountOf(const CResource& resource, const char* name) {
  for (const CacheNode* node = resource.CacheHead(); node; node = node->next) {
    // ResourceNamesMatch stands in for a plain compare because the node keeps the spelling of its
    // first load, which may differ in case from `name`. A name with no node falls through to 0, so
    // 0 means not cached.
    if (ResourceNamesMatch(node->name, name)) return node->referenceCount;
  }
  return 0;
}

class CacheTest : public testing::Test {
 protected:
  void SetUp() override {
    // The lengths 101 and 103 are odd on purpose for nothing but variety of size, while
    // "verylongname" is exactly 12 characters, the longest name a node can hold.
    folder_.WriteArchive("vk_nerol.dat", {{"a.btm", NoiseBytes(101, 1), -1},
                                          {"b.btm", RepeatedBytes(4000, "bb"), -1},
                                          {"c.btm", NoiseBytes(103, 3), -1},
                                          {"font1.vkf", RepeatedBytes(900, "font"), -1},
                                          {"verylongname", NoiseBytes(50, 5), -1}});
    resource_.SetFolder(folder_.str());
    // A fatal failure here makes gtest skip the test body, so no test loads from an archive that
    // did not open. TearDown still runs and finds an empty list.
    ASSERT_EQ(resource_.Open("vk_nerol.dat"), 1);
  }
  void TearDown() override { ReleaseAll(resource_); }
  // Members are destroyed in reverse order, so resource_ goes before the folder its archive lies
  // in. Keep this order when adding members.
  ArchiveFolder folder_;
  CResource resource_;
};

TEST_F(CacheTest, TwoLoadsShareOneBlockUntilTheLastRelease) {
  uint8_t* first = resource_.Load("a.btm");
  uint8_t* second = resource_.Load("a.btm");
  EXPECT_EQ(first, second);
  EXPECT_EQ(CountOf(resource_, "a.btm"), 2);
  // Release answers 1 whenever it finds the name, not just when the block goes: here the count
  // drops from 2 to 1 and the node stays. The third call below finds no node and answers 0.
  EXPECT_EQ(resource_.Release("a.btm"), 1);
  EXPECT_EQ(CountOf(resource_, "a.btm"), 1);
  EXPECT_EQ(Bytes(first, first + 101), NoiseBytes(101, 1));  // still valid
  EXPECT_EQ(resource_.Release("a.btm"), 1);
  EXPECT_EQ(resource_.CacheHead(), nullptr);
  EXPECT_EQ(resource_.Release("a.btm"), 0);
}

TEST_F(CacheTest, NamesDifferingInCaseShareANode) {
  uint8_t* lower = resource_.Load("font1.vkf");
  uint8_t* mixed = resource_.Load("FoNT1.VKF");
  EXPECT_EQ(lower, mixed);
  EXPECT_EQ(CountOf(resource_, "font1.vkf"), 2);
  EXPECT_EQ(CachedNames(resource_), std::vector<std::string>{"font1.vkf"});
  // Released under either spelling.
  EXPECT_EQ(resource_.Release("FONT1.vkf"), 1);
  EXPECT_EQ(resource_.Release("font1.VKF"), 1);
  EXPECT_EQ(resource_.CacheHead(), nullptr);
}

TEST_F(CacheTest, TheNodeKeepsTheNameAsFirstGiven) {
  resource_.Load("B.BTM");
  resource_.Load("b.btm");
  // The first load made the node and stored "B.BTM"; the second matched it and just raised the
  // count, so the stored spelling did not change.
  EXPECT_EQ(CachedNames(resource_), std::vector<std::string>{"B.BTM"});
}

TEST_F(CacheTest, SizeIsTheTrueLengthOnEveryLoad) {
  uint32_t size = 0;
  resource_.Load("b.btm", &size);
  EXPECT_EQ(size, 4000u);
  // Cleared so that the 4000 below must come from the second load, which is answered from the
  // cache, and cannot be left over from the first.
  size = 0;
  resource_.Load("B.btm", &size);
  EXPECT_EQ(size, 4000u);
  EXPECT_EQ(resource_.CacheHead()->size, 4000u);
}

TEST_F(CacheTest, ALoadAfterTheLastReleaseReadsAgain) {
  uint8_t* first = resource_.Load("b.btm");
  first[0] = 'X';  // a holder may change its block in place
  resource_.Release("b.btm");
  uint8_t* again = resource_.Load("b.btm");
  // The entry begins with 'b' in the archive. An 'X' here would mean the changed block had been
  // handed out again instead of a new read.
  EXPECT_EQ(again[0], 'b');
  EXPECT_EQ(CountOf(resource_, "b.btm"), 1);
}

TEST_F(CacheTest, BlocksAreEvenAligned) {
  for (const char* name : {"a.btm", "b.btm", "c.btm", "font1.vkf", "verylongname"}) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(resource_.Load(name)) % 2, 0u) << name;
  }
}

struct ReleaseCase {
  const char* label;
  const char* released;
  int result;
  std::vector<std::string> left;  // newest first
};

// CacheTest derives from plain testing::Test, so WithParamInterface is what adds GetParam to the
// same archive and cleanup.
class ReleasePositionTest : public CacheTest, public testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleasePositionTest, KeepsTheRestOfTheListIntact) {
  uint8_t* a = resource_.Load("a.btm");
  uint8_t* b = resource_.Load("b.btm");
  uint8_t* c = resource_.Load("c.btm");
  // New nodes go in at the head, so loading a, b, c gives c, b, a. The rows' "first" and "last"
  // depend on this order, hence the ASSERT.
  ASSERT_EQ(CachedNames(resource_), (std::vector<std::string>{"c.btm", "b.btm", "a.btm"}));
  EXPECT_EQ(resource_.Release(GetParam().released), GetParam().result);
  EXPECT_EQ(CachedNames(resource_), GetParam().left);
  // The nodes left behind still answer with their blocks.
  for (auto [name, block] : {std::pair{"a.btm", a}, {"b.btm", b}, {"c.btm", c}}) {
    // Loading the released name would read it again and could give another address. In the
    // "not_cached" row nothing is skipped, and all three blocks are compared.
    if (std::string(name) == GetParam().released) continue;
    // Each of these loads raises a count from 1 to 2. TearDown copes, since ReleaseAll repeats
    // until the list is empty.
    EXPECT_EQ(resource_.Load(name), block) << name;
  }
}

const ReleaseCase kReleaseCases[] = {
    {"first", "c.btm", 1, {"b.btm", "a.btm"}},
    {"middle", "b.btm", 1, {"c.btm", "a.btm"}},
    {"last", "a.btm", 1, {"c.btm", "b.btm"}},
    {"not_cached", "font1.vkf", 0, {"c.btm", "b.btm", "a.btm"}},
};

INSTANTIATE_TEST_SUITE_P(Cache, ReleasePositionTest, testing::ValuesIn(kReleaseCases),
                         [](const testing::TestParamInfo<ReleaseCase>& param) {
                           // gtest accepts only letters, digits and underscores in these names, so
                           // a new row's label must keep to them and be unique.
                           return std::string(param.param.label);
                         });

TEST_F(CacheTest, ReleaseOfAnUnknownNameChangesNothing) {
  resource_.Load("a.btm");
  // "c.btm" is in the archive but was not loaded: Release looks for a cached node, not for an
  // archive entry.
  EXPECT_EQ(resource_.Release("c.btm"), 0);
  EXPECT_EQ(resource_.Release(""), 0);
  EXPECT_EQ(CountOf(resource_, "a.btm"), 1);
}

TEST_F(CacheTest, CloseLeavesHeldBlocksAlive) {
  uint8_t* held = resource_.Load("b.btm");
  // The count is now 2, yet there is one block, so it is deleted once below. Close drops the node
  // whatever its count.
  resource_.Load("b.btm");
  uint8_t* other = resource_.Load("a.btm");
  EXPECT_EQ(resource_.Close(), 1);
  EXPECT_EQ(resource_.CacheHead(), nullptr);
  EXPECT_EQ(Bytes(held, held + 4000), RepeatedBytes(4000, "bb"));
  EXPECT_EQ(resource_.Release("b.btm"), 0);
  EXPECT_EQ(resource_.Release("a.btm"), 0);
  // Close gave these blocks up for good; the test frees them to stay leak-free.
  delete[] held;
  delete[] other;
  // A reopened object starts with an empty cache and reads afresh.
  ASSERT_EQ(resource_.Open("vk_nerol.dat"), 1);
  EXPECT_EQ(resource_.CacheHead(), nullptr);
  uint8_t* fresh = resource_.Load("b.btm");
  EXPECT_EQ(Bytes(fresh, fresh + 4000), RepeatedBytes(4000, "bb"));
  EXPECT_EQ(CountOf(resource_, "b.btm"), 1);
}

// A run that is one of many in the process (a shelf's) leaves nothing behind: under the
// leak checker, a held block Close did not free is reported against this test.
TEST_F(CacheTest, ARunOfManyFreesEvenTheHeldBlocksOnClose) {
  // Must be set before Close, which then frees the blocks itself. The pointers are not kept, as
  // they would dangle afterwards.
  resource_.SetFreesHeldBlocks(true);
  resource_.Load("b.btm");
  resource_.Load("b.btm");
  resource_.Load("a.btm");
  EXPECT_EQ(resource_.Close(), 1);
  EXPECT_EQ(resource_.CacheHead(), nullptr);
  EXPECT_EQ(resource_.CachedBytes(), 0u);
}

TEST_F(CacheTest, LongNamesUseTheirFirstTwelveCharacters) {
  uint32_t size = 0;
  // The name is cut to "verylongname" before the lookup, which is how it finds the 12-character
  // entry in the archive.
  uint8_t* block = resource_.Load("verylongname.btm", &size);
  EXPECT_EQ(Bytes(block, block + size), NoiseBytes(50, 5));
  EXPECT_EQ(std::memcmp(resource_.CacheHead()->name, "verylongname", 12), 0);
  EXPECT_EQ(resource_.Load("VERYLONGNAME.other"), block);
  EXPECT_EQ(resource_.Load("verylongname"), block);
  EXPECT_EQ(CountOf(resource_, "verylongname"), 3);
  EXPECT_EQ(CachedNames(resource_).size(), 1u);
  // Release cuts the name the same way. One of the three holds is given back here, and TearDown
  // returns the other two.
  EXPECT_EQ(resource_.Release("verylongnameZZZ"), 1);
}

}  // namespace
