// Loose files: data/ + name under the magazine folder, whatever the case on disk, and the
// fallback from the archive to them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "release_all.h"
#include "resource/resource.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The two texts differ, so the bytes that Load returns tell which source it used.
const Bytes kFromArchive = TextBytes("from the archive");
const Bytes kFromFile = TextBytes("from the loose file");

struct LooseCase {
  const char* label;
  // Runs before the object is opened, since Open reads the directory of the archive that is
  // written here.
  std::function<void(ArchiveFolder&)> lay_out;  // writes the archive and the loose files
  bool withArchive;                             // false: directory mode
  const char* request;
  std::optional<Bytes> expected;  // what Load gives; nullopt: found nowhere
};

// Fixes the archive name to the one the test opens when withArchive is set.
void ArchiveWith(ArchiveFolder& folder, const std::vector<RawArchiveEntry>& entries) {
  folder.WriteRawArchive("vk_nerol.dat", entries);
}

// The flags stay at the fixture's default, so the bytes are stored as they are.
RawArchiveEntry PlainEntry(const std::string& name, const Bytes& data) {
  RawArchiveEntry entry;
  entry.name = name;
  entry.size = static_cast<uint32_t>(data.size());
  entry.stored = data;
  return entry;
}

const LooseCase kLooseCases[] = {
    {"archive_wins",
     [](ArchiveFolder& f) {
       // Both sources have the name, and the archive is asked first.
       ArchiveWith(f, {PlainEntry("x.btm", kFromArchive)});
       f.Write("data/x.btm", kFromFile);
     },
     true, "x.btm", kFromArchive},
    {"loose_only_with_the_archive_open",
     [](ArchiveFolder& f) {
       // The archive is open and readable but lacks the name, so the search goes on to data/.
       ArchiveWith(f, {PlainEntry("other", kFromArchive)});
       f.Write("data/x.btm", kFromFile);
     },
     true, "x.btm", kFromFile},
    {"directory_mode",
     [](ArchiveFolder& f) {
       // The archive lies in the folder but is not opened, so its entry of the same name must not
       // be found.
       ArchiveWith(f, {PlainEntry("x.btm", kFromArchive)});
       f.Write("data/x.btm", kFromFile);
     },
     false, "x.btm", kFromFile},
    {"damaged_archive_entry_falls_through",
     [](ArchiveFolder& f) {
       RawArchiveEntry damaged;
       damaged.name = "x.btm";
       damaged.flags = 1;
       damaged.size = 100;
       // The 19 characters are not a valid stream, and packedSize agrees with them, so the read
       // fails at unpacking and not at a bounds check. Load must then take the loose file instead
       // of ending the run.
       damaged.stored = TextBytes("not a stream at all");
       damaged.packedSize = static_cast<uint32_t>(damaged.stored.size());
       ArchiveWith(f, {damaged});
       f.Write("data/x.btm", kFromFile);
     },
     true, "x.btm", kFromFile},
    {"empty_archive_entry_falls_through",
     [](ArchiveFolder& f) {
       // An entry of size zero counts as a failed read, so it does not hide the loose file.
       ArchiveWith(f, {PlainEntry("x.btm", {})});
       f.Write("data/x.btm", kFromFile);
     },
     true, "x.btm", kFromFile},
    {"upper_case_file_on_disk", [](ArchiveFolder& f) { f.Write("data/BGRND.BTM", kFromFile); },
     false, "bgrnd.btm", kFromFile},
    {"upper_case_request", [](ArchiveFolder& f) { f.Write("data/bgrnd.btm", kFromFile); }, false,
     "BGRND.BTM", kFromFile},
    {"mixed_case_both", [](ArchiveFolder& f) { f.Write("data/BgRnd.bTm", kFromFile); }, false,
     "bGrNd.BtM", kFromFile},
    {"data_folder_upper_case", [](ArchiveFolder& f) { f.Write("DATA/bgrnd.btm", kFromFile); },
     false, "bgrnd.btm", kFromFile},
    {"data_folder_and_file_upper_case",
     [](ArchiveFolder& f) { f.Write("DATA/BGRND.BTM", kFromFile); }, false, "bgrnd.btm", kFromFile},
    {"data_folder_mixed_case", [](ArchiveFolder& f) { f.Write("Data/bgrnd.btm", kFromFile); },
     false, "bgrnd.btm", kFromFile},
    {"exact_name_preferred",
     [](ArchiveFolder& f) {
       // Where the file system tells case apart, both files exist and the exact spelling has to
       // win over the folded match. Where it does not, the second write replaces the first, and
       // the expected text is the same.
       f.Write("data/BGRND.BTM", kFromArchive);
       f.Write("data/bgrnd.btm", kFromFile);
     },
     false, "bgrnd.btm", kFromFile},
    {"only_a_to_z_fold", [](ArchiveFolder& f) { f.Write("data/{x}", kFromFile); }, false, "[x]",
     std::nullopt},
    {"long_name_uses_its_first_12",
     [](ArchiveFolder& f) { f.Write("data/verylongname", kFromFile); }, false, "verylongname.btm",
     kFromFile},
    {"longer_name_on_disk_is_another_file",
     [](ArchiveFolder& f) { f.Write("data/verylongname.btm", kFromFile); }, false,
     "verylongname.btm", std::nullopt},
    {"empty_loose_file_is_missing", [](ArchiveFolder& f) { f.Write("data/x.btm", {}); }, false,
     "x.btm", std::nullopt},
    {"folder_named_like_the_entry",
     [](ArchiveFolder& f) { f.Write("data/x.btm/inside", kFromFile); }, false, "x.btm",
     std::nullopt},
    {"outside_data_is_not_looked_at", [](ArchiveFolder& f) { f.Write("x.btm", kFromFile); }, false,
     "x.btm", std::nullopt},
    {"no_data_folder", [](ArchiveFolder&) {}, false, "x.btm", std::nullopt},
    {"parent_path_refused",
     [](ArchiveFolder& f) {
       // The file really exists next to data/, and the .keep file makes sure data/ does too. The
       // path would therefore resolve, and only the refusal of the name keeps it from being read.
       f.Write("secret", kFromFile);
       f.Write("data/.keep", kFromFile);
     },
     false, "../secret", std::nullopt},
    {"subfolder_refused", [](ArchiveFolder& f) { f.Write("data/sub/x", kFromFile); }, false,
     "sub/x", std::nullopt},
    {"backslash_refused", [](ArchiveFolder& f) { f.Write("data/sub\\x", kFromFile); }, false,
     "sub\\x", std::nullopt},
    {"drive_letter_refused", [](ArchiveFolder& f) { f.Write("data/c:x", kFromFile); }, false, "c:x",
     std::nullopt},
    {"dot_dot_inside_refused", [](ArchiveFolder& f) { f.Write("data/a..b", kFromFile); }, false,
     "a..b", std::nullopt},
    {"empty_name_refused", [](ArchiveFolder& f) { f.Write("data/x", kFromFile); }, false, "",
     std::nullopt},
    // Only the first 12 characters are judged, since only they are used.
    {"path_after_the_12th_character_is_cut_off",
     [](ArchiveFolder& f) { f.Write("data/abcdefghijkl", kFromFile); }, false,
     "abcdefghijkl/../../x", kFromFile},
};

class LooseFileTest : public testing::TestWithParam<LooseCase> {};

TEST_P(LooseFileTest, FindsThePlainFileInData) {
  ArchiveFolder folder;
  GetParam().lay_out(folder);
  CResource resource;
  resource.SetFolder(folder.str());
  // A null name selects directory mode.
  ASSERT_EQ(resource.Open(GetParam().withArchive ? "vk_nerol.dat" : nullptr), 1);
  ASSERT_EQ(resource.InDirectoryMode(), !GetParam().withArchive);

  // Load would end the process for a name found nowhere, so these cases ask both readers directly
  // and expect null from each.
  if (!GetParam().expected) {
    int size = 0;
    EXPECT_EQ(resource.ReadLooseFile(GetParam().request, &size), nullptr);
    EXPECT_EQ(resource.ReadFromArchive(GetParam().request, &size), nullptr);
    return;
  }
  uint32_t size = 0;
  uint8_t* block = resource.Load(GetParam().request, &size);
  EXPECT_EQ(Bytes(block, block + size), *GetParam().expected);
  // Frees the block through the cache that owns it; the pointer must not be used after this.
  ReleaseAll(resource);
}

INSTANTIATE_TEST_SUITE_P(Loose, LooseFileTest, testing::ValuesIn(kLooseCases),
                         [](const testing::TestParamInfo<LooseCase>& param) {
                           return std::string(param.param.label);
                         });

// The length is above 65536, so one kept in 16 bits would come out wrong. Open is not called:
// ReadLooseFile needs nothing but the folder.
TEST(LooseFile, ReadLooseFileGivesTheWholeFile) {
  ArchiveFolder folder;
  const Bytes noise = NoiseBytes(70001, 9);
  folder.Write("data/big.bin", noise);
  CResource resource;
  resource.SetFolder(folder.str());
  int size = 0;
  std::unique_ptr<uint8_t[]> block(resource.ReadLooseFile("big.bin", &size));
  ASSERT_TRUE(block);
  EXPECT_EQ(Bytes(block.get(), block.get() + size), noise);
}

// SetFolder is not called, so data/ is looked up relative to the working directory.
TEST(LooseFile, AnEmptyFolderMeansTheCurrentFolder) {
  ArchiveFolder folder;
  folder.Write("data/here.txt", kFromFile);
  // The working directory belongs to the whole process, so it is saved here for the tests that run
  // later.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  CResource resource;
  ASSERT_EQ(resource.Open(nullptr), 1);
  int size = 0;
  std::unique_ptr<uint8_t[]> block(resource.ReadLooseFile("HERE.TXT", &size));
  // Restored before the first ASSERT that could leave the function, so a failed read does not
  // strand the other tests in this temporary folder.
  std::filesystem::current_path(before);
  ASSERT_TRUE(block);
  EXPECT_EQ(Bytes(block.get(), block.get() + size), kFromFile);
}

struct NameCase {
  const char* a;
  const char* b;
  bool match;
};

// Upper and lower case letters differ by 0x20, and so do '[' and '{', '@' and '`', and 0xC4 and
// 0xE4. A comparison that simply ignored that bit would match those pairs as well. The two names
// ending in X and Y differ at the 12th character, the last one that counts.
TEST(ResourceNames, MatchOverTwelveCharactersFoldingOnlyLetters) {
  const NameCase cases[] = {
      {"a01.btm", "a01.btm", true},
      {"a01.btm", "A01.BTM", true},
      {"a01.btm", "a01.bt", false},
      {"a01", "a01.btm", false},
      {"abcdefghijkl", "ABCDEFGHIJKLmno", true},
      {"abcdefghijkX", "abcdefghijkY", false},
      {"[", "{", false},
      {"@", "`", false},
      {"\xC4", "\xE4", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(ResourceNamesMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
    // Repeated with the arguments swapped, because a match must not depend on which side is the
    // stored name and which the request.
    EXPECT_EQ(ResourceNamesMatch(c.b, c.a), c.match) << c.b << " / " << c.a;
  }
  // Null matches no name and is not read through.
  EXPECT_FALSE(ResourceNamesMatch(nullptr, "a"));
}

// A name is refused for a slash, a backslash, a colon or two dots in a row anywhere in its first
// 12 characters, and when it is empty. Single dots are fine, at the start as well.
TEST(ResourceNames, PlainNames) {
  const std::pair<const char*, bool> cases[] = {
      {"bgrnd.btm", true},
      {"a.b.c", true},
      {".hidden", true},
      {"", false},
      {"..", false},
      {"../x", false},
      {"a/b", false},
      {"a\\b", false},
      {"c:x", false},
      {"x..", false},
      {"abcdefghijkl/", true},  // the '/' is the 13th
                                // character
      {"abcdefghijk/", false},
  };
  for (auto [name, plain] : cases) EXPECT_EQ(IsPlainResourceName(name), plain) << name;
  EXPECT_FALSE(IsPlainResourceName(nullptr));
}

}  // namespace
