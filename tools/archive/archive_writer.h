// Building archives in the reader's format: a signed 32-bit entry count, 24-byte directory
// records (12-byte name, flags, size, packed size), then the stored bytes in directory
// order. Used by `vkmag-tool pack`, the tests and the sample magazine.
//
// BuildArchive trusts its input (names longer than 12 characters are cut, duplicates and
// empty entries are written as given) so that tests can build odd archives; the checks
// `pack` applies live in CheckArchiveName / CheckArchiveNames.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/output_file.h"

struct ArchiveInput {
  std::string name;
  std::vector<uint8_t> data;
  int compress = -1;  // -1: packed when that is smaller, 0: plain, 1: packed
};

// One directory record and its stored bytes, exactly as they go into the file, so that a
// test can write damaged directories (wrong sizes, bad streams, odd flags).
struct RawArchiveEntry {
  std::string name;  // up to 12 bytes are written, zero-padded
  uint32_t flags = 0;
  uint32_t size = 0;
  uint32_t packedSize = 0;
  std::vector<uint8_t> stored;
};

// A raw LZO1X stream of `data` (lzo1x_999_compress); empty only if the library fails.
std::vector<uint8_t> LzoPack(const std::vector<uint8_t>& data);

// What packs an entry: LzoPack, or one that remembers what it packed before
// (packed_cache.h). An empty result stores the entry plain.
using EntryPacker = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>;

// The records BuildArchive would write for `inputs`.
std::vector<RawArchiveEntry> PrepareArchiveEntries(const std::vector<ArchiveInput>& inputs,
                                                   const EntryPacker& pack = LzoPack);
// The archive file's bytes; `count` overrides the entry count written at offset 0.
std::vector<uint8_t> BuildRawArchive(const std::vector<RawArchiveEntry>& entries,
                                     std::optional<int32_t> count = std::nullopt);
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveInput>& inputs,
                                  const EntryPacker& pack = LzoPack);

// The same archive written a record at a time, for magazines larger than what should be
// held at once: `load(i, &bytes)` gives entry i's bytes (false: it cannot), asked for twice
// (to learn its stored size for the directory, then to write it) and let go each time.
// Entries are packed where that is smaller. False when an entry cannot be loaded, packs
// differently the second time, or `write` fails.
bool WriteArchiveStreamed(const std::vector<std::string>& names,
                          const std::function<bool(size_t, std::vector<uint8_t>*)>& load,
                          const EntryPacker& pack, const ChunkWriter& write);

// "" when `name` can be an entry the reader finds (1 to 12 characters, a plain file
// name), else what is wrong with it.
std::string CheckArchiveName(const std::string& name);
// The first problem among the names of `inputs` (including two names equal ignoring case),
// or "".
std::string CheckArchiveNames(const std::vector<ArchiveInput>& inputs);
