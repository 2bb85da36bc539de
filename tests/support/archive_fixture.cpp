/*
 * Makes a uniquely named folder under the system's temporary directory and fills it with test
 * files. Both archive writers build their bytes in memory and pass them to Write, which places
 * them below that folder. The destructor removes the whole tree, so paths handed out are good only
 * while the object lives.
 */
#include "archive_fixture.h"

#include <random>
#include <system_error>

#include "files/output_file.h"
#include "files/whole_file.h"

namespace fs = std::filesystem;

ArchiveFolder::ArchiveFolder() {
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path candidate = base / ("vkmag-archive-" + std::to_string(random()));
    std::error_code error;
    // True only when this call made the folder, so a name already taken leads to another draw.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
}

ArchiveFolder::~ArchiveFolder() {
  std::error_code error;
  // The error_code overload reports failure without throwing a filesystem error out of the
  // destructor.
  fs::remove_all(path_, error);
}

fs::path ArchiveFolder::Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
  fs::path target = path_ / relative;
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  std::string ignored;
  WriteOutputFile(target.string(), bytes, &ignored);
  return target;
}

fs::path ArchiveFolder::WriteArchive(const std::string& relative,
                                     const std::vector<ArchiveInput>& inputs) {
  return Write(relative, BuildArchive(inputs));
}

fs::path ArchiveFolder::WriteRawArchive(const std::string& relative,
                                        const std::vector<RawArchiveEntry>& entries,
                                        std::optional<int32_t> count) {
  return Write(relative, BuildRawArchive(entries, count));
}

std::vector<uint8_t> ArchiveFolder::Read(const std::string& relative) const {
  std::vector<uint8_t> bytes;
  ReadWholeFile((path_ / relative).string(), &bytes);
  return bytes;
}

std::vector<uint8_t> NoiseBytes(size_t length, uint32_t seed) {
  std::vector<uint8_t> bytes(length);
  // The + 1 starts seed 0 at state 1; from 0 the xorshift would yield only zeros.
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& b : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

std::vector<uint8_t> RepeatedBytes(size_t length, const std::string& phrase) {
  std::vector<uint8_t> bytes(length);
  // The phrase must not be empty when length is above 0; length 5 of "abc" gives "abcab".
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(phrase[i % phrase.size()]);
  return bytes;
}

std::vector<uint8_t> TextBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}
