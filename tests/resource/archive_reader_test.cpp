// The archive side of CResource: Open's checks of the directory and ReadFromArchive of
// plain, packed and damaged entries.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "resource/resource.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Shared name generator for the suites of this file: gtest shows the label instead of a running
// index. gtest accepts only letters, digits and underscores in such names and wants them unique
// within a suite, so new labels must keep to that.
template <class Case>
std::string LabelOf(const testing::TestParamInfo<Case>& param) {
  return param.param.label;
}

// Reads `name` and gives back its bytes, or nullopt when the read fails.
std::optional<Bytes> ReadEntry(CResource& resource, const char* name) {
  int size = -1;
  std::unique_ptr<uint8_t[]> block(resource.ReadFromArchive(name, &size));
  if (!block) return std::nullopt;
  return Bytes(block.get(), block.get() + size);
}

// Builds a record with packedSize and flags left at the fixture's defaults; the directory size is
// taken from the data, so record and bytes agree until a case changes one of them.
RawArchiveEntry Plain(const std::string& name, const Bytes& data) {
  RawArchiveEntry entry;
  entry.name = name;
  entry.size = static_cast<uint32_t>(data.size());
  entry.stored = data;
  return entry;
}

// A packed record whose directory says `size` and whose stored bytes are `stream`.
RawArchiveEntry Packed(const std::string& name, uint32_t size, const Bytes& stream) {
  // Size and packedSize are independent here on purpose. The packed size always follows the stream
  // given, while `size` is whatever the case claims, so a case can promise 3001 bytes for a stream
  // that unpacks to 3000.
  RawArchiveEntry entry;
  entry.name = name;
  entry.flags = 1;
  entry.size = size;
  entry.packedSize = static_cast<uint32_t>(stream.size());
  entry.stored = stream;
  return entry;
}

// These two must stay above the case tables: kReadCases copies them as expected results while it
// is being initialised, and objects in one source file are initialised from top to bottom. The
// length 3000 is repeated as the directory size wherever LzoPack(kText) is stored.
const Bytes kText = RepeatedBytes(3000, "the quick brown fox ");
const Bytes kNoise = NoiseBytes(777, 1);

// --- Open ---------------------------------------------------------------------------------

struct OpenCase {
  const char* label;
  // A function rather than the bytes themselves, so each archive is built when its test runs and
  // not during static initialisation.
  std::function<Bytes()> file;  // the archive's bytes; null = no file at all
  bool opens;
};

// Takes the archive by value and cuts the copy. A length above the current size would pad with
// zeros instead, so callers pass one below it.
Bytes Truncated(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// The layout behind the numbers is a 4-byte count followed by 24-byte records, then the data. The
// second argument of BuildRawArchive replaces the true count. With INT32_MAX, count times 24 does
// not fit in 32 bits, so a size check done in that width could be fooled. With count 2 and one
// real record the file has 4 + 24 + 2 = 30 bytes where the directory alone needs 52.
const OpenCase kOpenCases[] = {
    {"well_formed",
     [] {
       return BuildArchive({{"a.btm", kText, -1}});
     },
     true},
    {"missing_file", nullptr, false},
    {"empty_file", [] { return Bytes(); }, false},
    {"count_cut_short",
     [] {
       // Two bytes where the count needs four.
       return Bytes{1, 0};
     },
     false},
    {"count_zero", [] { return BuildRawArchive({}, 0); }, false},
    {"count_negative", [] { return BuildRawArchive({Plain("a", kNoise)}, -1); }, false},
    {"count_most_negative", [] { return BuildRawArchive({Plain("a", kNoise)}, INT32_MIN); }, false},
    {"count_huge", [] { return BuildRawArchive({Plain("a", kNoise)}, INT32_MAX); }, false},
    {"count_one_more_than_the_file_holds",
     [] { return BuildRawArchive({Plain("a", TextBytes("xx"))}, 2); }, false},
    {"directory_cut_short",
     [] {
       // Leaves 38 bytes: the count, the whole first record and 10 of the 24 bytes of the second.
       // Both entries are empty, so nothing but the directory can be what is missing.
       return Truncated(BuildRawArchive({Plain("a", {}), Plain("b", {})}), 4 + 24 + 10);
     },
     false},
    // The directory is whole; the data behind it is not. Only the entry fails, at its read.
    {"data_cut_short",
     [] {
       // Keeps 5 of the 777 data bytes, 33 in all. Open accepts this because it answers for the
       // directory alone.
       return Truncated(BuildArchive({{"a", kNoise, 0}}), 4 + 24 + 5);
     },
     true},
    {"directory_without_data",
     [] {
       // 28 is 4 + 24, so the file ends exactly where the directory does and the entry's data is
       // missing altogether.
       return Truncated(BuildArchive({{"a", kNoise, 0}}), 28);
     },
     true},
};

class OpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, OpensOnlyAWholeDirectory) {
  ArchiveFolder folder;
  // An empty std::function tests false, so no file is written and Open meets a name that does not
  // exist.
  if (GetParam().file) folder.Write("vk_nerol.dat", GetParam().file());
  CResource resource;
  resource.SetFolder(folder.str());
  EXPECT_EQ(resource.Open("vk_nerol.dat"), GetParam().opens ? 1 : 0);
  EXPECT_EQ(resource.IsOpen(), GetParam().opens);
  if (!GetParam().opens) {
    // A failed Open keeps nothing: the start-up's fallback to directory mode still works.
    EXPECT_EQ(resource.EntryCount(), 0);
    // Open on an object that is already open also returns 1, so the result of the next Open alone
    // would not prove that the failed one left the object closed. The check of InDirectoryMode
    // after it does.
    EXPECT_EQ(resource.Entries(), nullptr);
    EXPECT_EQ(resource.Open(nullptr), 1);
    EXPECT_TRUE(resource.InDirectoryMode());
  }
}

INSTANTIATE_TEST_SUITE_P(Archive, OpenTest, testing::ValuesIn(kOpenCases), LabelOf<OpenCase>);

TEST(ArchiveOpen, AFolderNamedLikeTheArchiveDoesNotOpen) {
  ArchiveFolder folder;
  // On some systems opening a directory for reading succeeds and only the reads fail, so a
  // successful open call is not enough evidence of an archive.
  std::filesystem::create_directory(folder.path() / "vk_nerol.dat");
  CResource resource;
  resource.SetFolder(folder.str());
  EXPECT_EQ(resource.Open("vk_nerol.dat"), 0);
}

// Uses a name of exactly 12 characters and one of a single character, the two ends of what the
// name field holds.
TEST(ArchiveOpen, KeepsTheDirectoryExactlyAsStored) {
  ArchiveFolder folder;
  folder.WriteRawArchive("a.dat",
                         {Plain("abcdefghijkl", kNoise), Packed("b", 3000, LzoPack(kText))});
  CResource resource;
  resource.SetFolder(folder.str());
  ASSERT_EQ(resource.Open("a.dat"), 1);
  ASSERT_EQ(resource.EntryCount(), 2);
  const ArchiveEntry* entries = resource.Entries();
  // A 12-character name fills the field and leaves no room for a terminating zero, so it is
  // compared as 12 raw bytes. The short name below is followed by zero padding and can be read as
  // a C string.
  EXPECT_EQ(std::memcmp(entries[0].name, "abcdefghijkl", 12), 0);
  EXPECT_EQ(entries[0].flags, 0u);
  EXPECT_EQ(entries[0].size, kNoise.size());
  EXPECT_EQ(std::string(entries[1].name), "b");
  EXPECT_EQ(entries[1].flags, 1u);
  EXPECT_EQ(entries[1].size, 3000u);
  // Packs the text a second time, which relies on LzoPack giving the same output for the same
  // input.
  EXPECT_EQ(entries[1].packedSize, LzoPack(kText).size());
}

// --- ReadFromArchive ------------------------------------------------------------------------

struct ReadCase {
  const char* label;
  std::function<std::vector<RawArchiveEntry>()> entries;
  const char* request;
  // The block's exact content, so a wrong offset shows as a mismatch and not just a wrong length.
  std::optional<Bytes> expected;  // nullopt: the read fails
};

Bytes Corrupted(Bytes stream) {
  // Overwrite the middle of the stream with match codes that point far behind the start.
  for (size_t i = stream.size() / 3; i < stream.size() - 3; ++i) stream[i] = 0xFF;
  return stream;
}

// Each case builds its own archive, asks for one name and states the bytes or the failure. Several
// rows differ from a good record by one: a stream of 3000 bytes filed as 3001 comes out short, and
// filed as 2999 it would overrun the block. A length of zero counts as a failed read, whether the
// entry is plain, has no stream, or has a stream that unpacks to nothing.
const ReadCase kReadCases[] = {
    {"plain", [] { return std::vector{Plain("a.btm", kNoise)}; }, "a.btm", kNoise},
    {"packed", [] { return std::vector{Packed("a.btm", 3000, LzoPack(kText))}; }, "a.btm", kText},
    {"offsets_follow_stored_lengths",
     [] {
       // Records hold no offset, so the place of "d" is the sum of what lies before it: 4 + 4 * 24
       // bytes of directory, the packed length of "a", 777 for "b" and the packed length of "c".
       // Adding the unpacked 3000 for "a" or "c" would miss it.
       return std::vector{Packed("a", 3000, LzoPack(kText)), Plain("b", kNoise),
                          Packed("c", 3000, LzoPack(kText)), Plain("d", TextBytes("end"))};
     },
     "d", TextBytes("end")},
    {"packed_between_plain",
     [] {
       // Needs a correct start, behind the 777 plain bytes, and a correct end, since the bytes of
       // "c" follow the stream directly.
       return std::vector{Plain("a", kNoise), Packed("b", 3000, LzoPack(kText)),
                          Plain("c", kNoise)};
     },
     "b", kText},
    {"packed_size_of_a_plain_entry_is_not_examined",
     [] {
       RawArchiveEntry entry = Plain("a", kNoise);
       // If this value were added for a plain entry, the offset of "b" would land far outside the
       // file. The read of "b" succeeds only when the plain length comes from `size`.
       entry.packedSize = 0xFFFFFFFF;
       return std::vector{entry, Plain("b", TextBytes("next"))};
     },
     "b", TextBytes("next")},
    {"only_bit_0_of_the_flags_counts_plain",
     [] {
       RawArchiveEntry entry = Plain("a", kNoise);
       // All bits but the lowest are set, and the entry still reads as plain.
       entry.flags = 0xFFFFFFFE;
       return std::vector{entry};
     },
     "a", kNoise},
    {"only_bit_0_of_the_flags_counts_packed",
     [] {
       RawArchiveEntry entry = Packed("a", 3000, LzoPack(kText));
       // Bit 0 is set among other bits, so a comparison of the whole field with 1 would take this
       // entry for plain.
       entry.flags = 0x80000101;
       return std::vector{entry};
     },
     "a", kText},
    {"damaged_stream", [] { return std::vector{Packed("a", 3000, Corrupted(LzoPack(kText)))}; },
     "a", std::nullopt},
    {"damaged_entry_leaves_the_next_readable",
     [] {
       // Finding "b" takes just the packed size of "a", which is still right. The damaged stream
       // need not be unpacked to get past it.
       return std::vector{Packed("a", 3000, Corrupted(LzoPack(kText))), Plain("b", kNoise)};
     },
     "b", kNoise},
    {"stream_unpacks_short", [] { return std::vector{Packed("a", 3001, LzoPack(kText))}; }, "a",
     std::nullopt},
    {"stream_unpacks_long", [] { return std::vector{Packed("a", 2999, LzoPack(kText))}; }, "a",
     std::nullopt},
    {"stream_needs_more_than_its_packed_size",
     [] {
       Bytes stream = LzoPack(kText);
       // Dropped before Packed is called, so the directory gives the shortened length and the
       // record is consistent. The failure comes from the unpacker running out of input.
       stream.pop_back();
       return std::vector{Packed("a", 3000, stream)};
     },
     "a", std::nullopt},
    {"stream_leaves_bytes_unread",
     [] {
       Bytes stream = LzoPack(kText);
       // The added zero is counted in the packed size. The output is complete without it, so this
       // fails only because the stream must use up its stored bytes exactly.
       stream.push_back(0);
       return std::vector{Packed("a", 3000, stream)};
     },
     "a", std::nullopt},
    {"packed_size_zero", [] { return std::vector{Packed("a", 3000, {})}; }, "a", std::nullopt},
    {"plain_size_zero", [] { return std::vector{Plain("a", {})}; }, "a", std::nullopt},
    {"packed_size_zero_after_unpacking", [] { return std::vector{Packed("a", 0, LzoPack({}))}; },
     "a", std::nullopt},
    {"plain_entry_running_past_the_end",
     [] {
       RawArchiveEntry entry = Plain("b", kNoise);
       // "b" is the last entry, so 778 bytes are asked for where 777 are left.
       entry.size += 1;
       return std::vector{Plain("a", kNoise), entry};
     },
     "b", std::nullopt},
    {"entry_before_a_damaged_size_reads",
     [] {
       RawArchiveEntry entry = Plain("b", kNoise);
       // The bad size belongs to a later entry and must not spoil "a", nor keep Open from
       // succeeding. In 32 bits it would wrap: "b" starts at 4 + 48 + 777 = 829, and 829 +
       // 0xFFFFFFF0 comes out as 813.
       entry.size = 0xFFFFFFF0;
       return std::vector{Plain("a", kNoise), entry};
     },
     "a", kNoise},
    {"packed_size_running_past_the_end",
     [] {
       RawArchiveEntry entry = Packed("a", 3000, LzoPack(kText));
       // The stream itself is good, but the directory claims more stored bytes than the file has.
       entry.packedSize = 0x7FFFFFFF;
       return std::vector{entry};
     },
     "a", std::nullopt},
    {"twelve_character_name", [] { return std::vector{Plain("abcdefgh.btm", kNoise)}; },
     "abcdefgh.btm", kNoise},
    {"longer_request_matches_its_first_12",
     [] { return std::vector{Plain("abcdefgh.btm", kNoise)}; }, "abcdefgh.btmxyz", kNoise},
    {"shorter_request_does_not_match", [] { return std::vector{Plain("abcdefgh.btm", kNoise)}; },
     "abcdefgh.bt", std::nullopt},
    {"prefix_of_a_stored_name_does_not_match", [] { return std::vector{Plain("a01.btm", kNoise)}; },
     "a01", std::nullopt},
    {"upper_case_request", [] { return std::vector{Plain("a01.btm", kNoise)}; }, "A01.BTM", kNoise},
    {"names_differing_in_case_first_wins",
     [] {
       // The two entries hold different data, so the result shows which one was taken. Directory
       // order decides, and the second entry cannot be reached even though its spelling matches
       // the request exactly.
       return std::vector{Plain("A01.BTM", kNoise), Plain("a01.btm", kText)};
     },
     "a01.btm", kNoise},
    {"names_differing_in_case_first_wins_upper",
     [] {
       // The mirror image of the case before, which rules out a preference for upper or lower
       // case.
       return std::vector{Plain("a01.btm", kNoise), Plain("A01.BTM", kText)};
     },
     "A01.BTM", kNoise},
    {"only_a_to_z_fold", [] { return std::vector{Plain("[x]", kNoise)}; }, "{x}", std::nullopt},
    {"missing_name", [] { return std::vector{Plain("a", kNoise)}; }, "b", std::nullopt},
    {"path_in_a_stored_name_is_never_read", [] { return std::vector{Plain("../a", kNoise)}; },
     "../a", std::nullopt},
    {"empty_request_is_never_read", [] { return std::vector{Plain("", kNoise)}; }, "",
     std::nullopt},
};

class ReadTest : public testing::TestWithParam<ReadCase> {};

// Runs every row of kReadCases against a fresh folder and object.
TEST_P(ReadTest, ReadsExactlyTheEntrysBytes) {
  ArchiveFolder folder;
  folder.WriteRawArchive("vk_nerol.dat", GetParam().entries());
  CResource resource;
  resource.SetFolder(folder.str());
  // Open has to succeed in the damaged cases as well, because damage to an entry is judged when
  // that entry is read.
  ASSERT_EQ(resource.Open("vk_nerol.dat"), 1);
  std::optional<Bytes> got = ReadEntry(resource, GetParam().request);
  // Must be an ASSERT: the comparison below dereferences both optionals and needs them to agree on
  // having a value.
  ASSERT_EQ(got.has_value(), GetParam().expected.has_value());
  if (got) {
    EXPECT_EQ(*got, *GetParam().expected);
  }
  // Reading again gives the same answer: the file position and scratch carry nothing over.
  EXPECT_EQ(ReadEntry(resource, GetParam().request), got);
}

INSTANTIATE_TEST_SUITE_P(Archive, ReadTest, testing::ValuesIn(kReadCases), LabelOf<ReadCase>);

// Mixes packed and plain entries of differing lengths, from 137 to 1410 bytes, so an error in any
// one length shifts the entries behind it.
TEST(ArchiveRead, EveryEntryOfAMixedArchiveInAnyOrder) {
  std::vector<ArchiveInput> inputs;
  for (int i = 0; i < 12; ++i) {
    Bytes data =
        i % 2 ? NoiseBytes(100 + 37 * i, i) : RepeatedBytes(500 + 91 * i, "ab" + std::to_string(i));
    // The -1 leaves the choice of packing to the fixture, which packs the repeated text and stores
    // the noise plain, as the flags check below confirms.
    inputs.push_back({"e" + std::to_string(i) + ".bin", data, -1});
  }
  ArchiveFolder folder;
  folder.WriteArchive("a.dat", inputs);
  CResource resource;
  resource.SetFolder(folder.str());
  ASSERT_EQ(resource.Open("a.dat"), 1);
  // Going backwards means no read can profit from where the previous one left the file position.
  for (int i = 11; i >= 0; --i) {
    EXPECT_EQ(ReadEntry(resource, inputs[i].name.c_str()), inputs[i].data) << inputs[i].name;
    EXPECT_EQ(resource.Entries()[i].flags & 1, i % 2 ? 0u : 1u) << inputs[i].name;
  }
}

TEST(ArchiveRead, BlocksAreEvenAligned) {
  ArchiveFolder folder;
  // One plain entry of odd length and one packed entry, so both ways of producing a block are
  // covered.
  folder.WriteArchive("a.dat", {{"a", NoiseBytes(3, 1), 0}, {"b", kText, 1}});
  CResource resource;
  resource.SetFolder(folder.str());
  ASSERT_EQ(resource.Open("a.dat"), 1);
  for (const char* name : {"a", "b"}) {
    int size = 0;
    std::unique_ptr<uint8_t[]> block(resource.ReadFromArchive(name, &size));
    ASSERT_TRUE(block);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % 2, 0u);
  }
}

// --- lifecycle ----------------------------------------------------------------------------

TEST(ArchiveLifecycle, OpenOnAnOpenObjectChangesNothing) {
  ArchiveFolder folder;
  folder.WriteArchive("one.dat", {{"a", kNoise, -1}});
  folder.WriteArchive("two.dat", {{"b", kNoise, -1}, {"c", kNoise, -1}});
  CResource resource;
  resource.SetFolder(folder.str());
  ASSERT_EQ(resource.Open("one.dat"), 1);
  const ArchiveEntry* entries = resource.Entries();
  EXPECT_EQ(resource.Open("two.dat"), 1);
  EXPECT_EQ(resource.Open(nullptr), 1);
  EXPECT_EQ(resource.Open("missing.dat"), 1);
  // The same pointer as before, so the directory was neither reloaded nor replaced.
  EXPECT_EQ(resource.Entries(), entries);
  EXPECT_EQ(resource.EntryCount(), 1);
  EXPECT_FALSE(resource.InDirectoryMode());
  EXPECT_EQ(ReadEntry(resource, "a"), kNoise);
}

// Close returns 1 whether or not there was something to close, and it leaves an object that can be
// opened again in either mode.
TEST(ArchiveLifecycle, CloseTwiceThenOpenAgain) {
  ArchiveFolder folder;
  folder.WriteArchive("a.dat", {{"a", kText, 1}});
  CResource resource;
  resource.SetFolder(folder.str());
  EXPECT_EQ(resource.Close(), 1);  // never opened
  ASSERT_EQ(resource.Open("a.dat"), 1);
  EXPECT_EQ(resource.Close(), 1);
  EXPECT_EQ(resource.Close(), 1);
  EXPECT_FALSE(resource.IsOpen());
  EXPECT_EQ(resource.EntryCount(), 0);
  // The file and directory are gone after Close, so the read fails instead of answering from old
  // records.
  EXPECT_EQ(ReadEntry(resource, "a"), std::nullopt);
  ASSERT_EQ(resource.Open("a.dat"), 1);
  EXPECT_EQ(ReadEntry(resource, "a"), kText);
  // From an archive to directory mode and back.
  EXPECT_EQ(resource.Close(), 1);
  ASSERT_EQ(resource.Open(nullptr), 1);
  EXPECT_TRUE(resource.InDirectoryMode());
  EXPECT_EQ(resource.Close(), 1);
  ASSERT_EQ(resource.Open("a.dat"), 1);
  EXPECT_FALSE(resource.InDirectoryMode());
  EXPECT_EQ(ReadEntry(resource, "a"), kText);
}

TEST(ArchiveLifecycle, DirectoryModeReadsNothingFromTheArchive) {
  ArchiveFolder folder;
  folder.WriteArchive("vk_nerol.dat", {{"a", kText, -1}});
  // The same name exists both in the archive and as a loose file, with different data.
  // ReadFromArchive must find neither: the archive is not open, and loose files are the business
  // of ReadLooseFile.
  folder.Write("data/a", kNoise);
  CResource resource;
  resource.SetFolder(folder.str());
  ASSERT_EQ(resource.Open(nullptr), 1);
  EXPECT_TRUE(resource.IsOpen());
  EXPECT_TRUE(resource.InDirectoryMode());
  EXPECT_EQ(resource.EntryCount(), 0);
  EXPECT_EQ(resource.Entries(), nullptr);
  for (const char* name : {"a", "A", "vk_nerol.dat", ""}) {
    EXPECT_EQ(ReadEntry(resource, name), std::nullopt) << name;
  }
}

// Neither SetFolder nor Open is called, so this is the state straight after construction.
TEST(ArchiveLifecycle, AClosedObjectReadsNothing) {
  CResource resource;
  EXPECT_EQ(ReadEntry(resource, "a"), std::nullopt);
}

}  // namespace
