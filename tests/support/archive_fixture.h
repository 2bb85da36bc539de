// A throw-away magazine folder for tests: an archive built with the toolkit's writer, loose
// files under data/ (or any other name), removed again when the fixture goes away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_writer.h"

class ArchiveFolder {
 public:
  ArchiveFolder();
  ~ArchiveFolder();
  ArchiveFolder(const ArchiveFolder&) = delete;
  ArchiveFolder& operator=(const ArchiveFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  // Writes `bytes` to folder/relative, creating the folders on the way; returns the path.
  std::filesystem::path Write(const std::string& relative, const std::vector<uint8_t>& bytes);
  std::filesystem::path WriteArchive(const std::string& relative,
                                     const std::vector<ArchiveInput>& inputs);
  std::filesystem::path WriteRawArchive(const std::string& relative,
                                        const std::vector<RawArchiveEntry>& entries,
                                        std::optional<int32_t> count = std::nullopt);
  std::vector<uint8_t> Read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// Bytes that LZO1X cannot shrink (a fixed pseudo-random sequence of the seed).
std::vector<uint8_t> NoiseBytes(size_t length, uint32_t seed);
// Bytes that shrink well: a short phrase repeated.
std::vector<uint8_t> RepeatedBytes(size_t length, const std::string& phrase);
std::vector<uint8_t> TextBytes(const std::string& text);
