/*
 * Builds the magazine folder a fuzz run reads and empties the resource cache after it. Loose
 * entries go under data/ and the archive beside it, in a scratch folder that lasts as long as the
 * process, so what one run writes is still there for the next until it is replaced or removed.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "test_magazine.h"

namespace fs = std::filesystem;

void InstallEscapingFatal(CResource& res) {
  res.SetFatalHandler([](const char*, const char*) { throw FuzzEscape{}; });
}

bool OpenFuzzResources(CResource& res, const char* archive) {
  res.SetFolder(FuzzFolder());
  // Set before Open, so a fatal error reported while opening is thrown as well.
  InstallEscapingFatal(res);
  return res.Open(archive) != 0;
}

void WriteStandardEntries() {
  for (const auto& [name, bytes] : StandardMagazine(false)) WriteEntry(name, bytes);
}

const std::string& FuzzFolder() {
  static const std::string folder = [] {
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path p = base / ("vkmag-fuzz-" + std::to_string(getpid()));
    fs::create_directories(p / "data");
    return p.string();
  }();
  // Registered after the folder string is built, so at exit it runs before that string is
  // destroyed and can still read the path.
  static const bool removedAtExit = [] {
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(folder, ec);
    });
    return true;
  }();
  (void)removedAtExit;
  return folder;
}

void WriteEntry(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(FuzzFolder() + "/data/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void WriteEntry(const std::string& name, const std::vector<uint8_t>& bytes) {
  WriteEntry(name, bytes.data(), bytes.size());
}

void WriteArchiveFile(const uint8_t* data, size_t size) {
  std::ofstream out(FuzzFolder() + "/vk_nerol.dat", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void RemoveEntry(const std::string& name) {
  std::error_code ec;
  fs::remove(FuzzFolder() + "/data/" + name, ec);
}

// The walk starts again from the head after each release, since the node may be gone by then; its
// name is copied out first for the same reason.
void ReleaseAllExcept(CResource& res, std::initializer_list<const char*> keep) {
  for (;;) {
    const CacheNode* node = res.CacheHead();
    char name[13] = {};
    for (; node; node = node->next) {
      std::memcpy(name, node->name, 12);
      bool kept = false;
      for (const char* k : keep) kept = kept || ResourceNamesMatch(k, name);
      if (!kept) break;
    }
    if (!node) return;
    res.Release(name);
  }
}

// The block is exactly as long as the input, so a sanitizer can see a read one byte past it; an
// empty input gives a null pointer.
ExactBlock::ExactBlock(const uint8_t* data, size_t size)
    : block_(size ? new uint8_t[size] : nullptr), size_(size) {
  if (size) std::memcpy(block_.get(), data, size);
}

const std::string& WriteFuzzMagazine(const uint8_t* data, size_t size) {
  static const bool written = [] {
    for (const auto& [name, bytes] : StandardMagazine(true)) WriteEntry(name, bytes);
    return true;
  }();
  (void)written;
  WriteArchiveFile(data, size);
  return FuzzFolder();
}

void RemoveArchive() {
  std::error_code ec;
  fs::remove(FuzzFolder() + "/vk_nerol.dat", ec);
}

bool OpenFuzzMagazine(const uint8_t* data, size_t size, MagazineSource* source) {
  const std::string& folder = WriteFuzzMagazine(data, size);
  std::string error;
  if (source->Open(folder, &error)) return true;
  // With the refused archive deleted, the second Open has only the loose files to read.
  RemoveArchive();
  return source->Open(folder, &error);
}
