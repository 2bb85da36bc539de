// The packed form of archive entries, kept between builds by their content, so that packing
// an archive again after one entry changed costs about that entry (LZO1X-999 takes seconds
// for megabytes of songs; finding a packed form again takes milliseconds).
//
// Each packed form is a file named by a 128-bit hash of the entry's bytes and its size (two
// seeded word hashes: made to tell entries apart, not to stand up to someone crafting
// collisions, which needs write access to the build folder anyway), with a hash of its own
// bytes after it: a damaged or foreign file is packed afresh, never stored.
//
// Failure modes: none reach the caller: what cannot be read is packed again, what cannot be
// written is only not remembered.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "files/output_file.h"

class PackedCache {
 public:
  // `folder` holds nothing but this cache's files.
  explicit PackedCache(OutputFolder folder) : folder_(std::move(folder)) {}
  // LzoPack's result for `data`, from the cache when it is there.
  std::vector<uint8_t> Pack(const std::vector<uint8_t>& data);
  EntryPacker Packer() {
    return [this](const std::vector<uint8_t>& d) { return Pack(d); };
  }
  // Removes every packed form not asked for since the cache was made.
  void ForgetUnused();

  int found = 0, packedAfresh = 0;  // what Pack answered from the cache, and packed anew

 private:
  OutputFolder folder_;
  std::set<std::string> used_;
};

// "0123...ef" (32 hex digits): the key of `data` in the cache.
std::string ContentKey(const std::vector<uint8_t>& data);
