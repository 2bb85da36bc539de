// CResource: the magazine's named entries, read from the archive "vk_nerol.dat" (stored
// plain or LZO1X-packed) or, failing that, from loose files in data/, and shared through a
// reference-counted cache.
//
// Failure modes: Open returns 0 and keeps nothing; ReadFromArchive and ReadLooseFile return
// null and keep nothing; Load never returns null: an entry found nowhere (or whose cache
// node cannot be allocated) ends the run through the fatal handler, as does FailEntry
// (exit status 1, one line on standard error, nothing on standard output).
//
// Names: only the first 12 characters count anywhere. A name that is not a plain file
// name (IsPlainResourceName) is found neither in the archive nor in data/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/names.h"
#include "resource/resource_file.h"

// The archive in a magazine's folder, and its layout: a signed 32-bit count of entries, one
// 24-byte directory record for each, then the entries' stored bytes in directory order.
inline constexpr char kArchiveName[] = "vk_nerol.dat";
inline constexpr uint64_t kArchiveCountBytes = 4;
inline constexpr uint64_t kArchiveEntryBytes = 24;

// The entry the magazine's title is kept in, in UTF-8, for the exports and the shelf; the
// DOS reader never asks for it.
inline constexpr char kTitleEntry[] = "title.txt";

// One directory record of the archive, exactly as stored (kArchiveEntryBytes).
struct ArchiveEntry {
  char name[kNameLength];  // zero-padded; a 12-character name has no terminator
  uint32_t flags;          // bit 0: stored LZO1X-packed
  uint32_t size;           // length after unpacking
  uint32_t packedSize;     // stored length of a packed entry
};

struct CacheNode {
  char name[kNameLength];  // as first given to Load, zero-filled, not terminated at 12
  uint8_t* data;           // owned: the entry's bytes
  int referenceCount;
  CacheNode* next;
  uint32_t size;  // the entry's true length (the DOS reader did not keep it)
};

// Names match over at most 12 characters, A-Z equal to a-z, every other byte exact.
bool ResourceNamesMatch(const char* a, const char* b);
// A name that is a plain file name: not empty, and no '/', '\\', ':' or ".." in its first
// 12 characters (the only ones ever used).
bool IsPlainResourceName(const char* name);

// What one magazine may make the reader hold. One entry: the largest picture the reader
// takes (kBtmMaxSide square, 32 MiB and its header); the entries held at once: four such.
// With these the whole reader stays under 256 MiB resident whatever the magazine holds
// (the cache, plus a song's copy in the player, plus the program itself).
inline constexpr uint32_t kEntryLimitBytes = 4 + 2u * 4096u * 4096u;
inline constexpr uint64_t kCacheLimitBytes = 128ull << 20;

// Reasons handed to the fatal handler. A read that found the entry but could not use it
// hands over what went wrong instead (LastProblem).
inline constexpr const char* kResourceMissing = "not found in the archive or in data/";
inline constexpr const char* kResourceDamaged = "is damaged";
inline constexpr const char* kResourceNoMemory = "could not be kept in memory";
inline constexpr const char* kResourceTooLarge =
    "is larger than the 32 MiB the reader takes for one entry";
inline constexpr const char* kResourceCacheFull =
    "would make the entries held at once more than the 128 MiB the reader allows";
// The default handler's line on standard error: vkmag: entry "NAME" REASON
void WriteResourceFailure(const char* name, const char* reason);

class CResource {
 public:
  CResource() = default;
  ~CResource() { Close(); }
  CResource(const CResource&) = delete;
  CResource& operator=(const CResource&) = delete;

  // The folder that holds the archive and data/ ("" = the current folder). Set before Open.
  void SetFolder(const std::string& folder) { folder_ = folder; }
  const std::string& Folder() const { return folder_; }
  // What Load and FailEntry do when the run cannot go on: called with the entry's name and
  // one of the reasons above; it should take the display and sound down and end the run.
  // The default is WriteResourceFailure then exit status 1. Should a handler return, the
  // run still ends with status 1: Load never hands out null.
  using FatalHandler = std::function<void(const char* name, const char* reason)>;
  void SetFatalHandler(FatalHandler handler) { fatal_ = std::move(handler); }
  // For a handler that only needs the name.
  void SetFatalHandler(std::function<void(const char* name)> handler) {
    fatal_ = [h = std::move(handler)](const char* name, const char*) { h(name); };
  }

  // `name` = the archive file, relative to the folder; null = directory mode.
  int Open(const char* name);
  // Frees the cache's nodes; the blocks still held stay alive for good, as DOS kept them,
  // unless the run is one of many in the process (a shelf's): its holders go with it, so
  // there Close frees them too rather than leave each run's pictures behind.
  int Close();
  void SetFreesHeldBlocks(bool on) { freesHeld_ = on; }
  bool IsOpen() const { return openFlag != 0; }
  bool InDirectoryMode() const { return openFlag != 0 && fileHandle == -1; }

  // A new block with the entry's bytes (caller owns it, free with delete[]), or null. An
  // entry over `limit` bytes (never more than kEntryLimitBytes) is not read.
  uint8_t* ReadFromArchive(const char* name, int* size, uint64_t limit = kEntryLimitBytes);
  // A new block with data/ + name (caller owns it, delete[]), or null.
  uint8_t* ReadLooseFile(const char* name, int* size, uint64_t limit = kEntryLimitBytes);
  // The file ReadLooseFile would read for `name`, or an empty path.
  std::filesystem::path LooseFilePath(const char* name) const;
  // Why the last read returned null although the entry was there ("" when it was not
  // there at all): damaged, too large, cut short, or the system's reason for a file.
  const std::string& LastProblem() const { return problem_; }
  // Bytes of the entries the cache holds now.
  uint64_t CachedBytes() const { return cachedBytes_; }

  // The entry's bytes, shared; `size` (optional) receives its true length.
  uint8_t* Load(const char* name, uint32_t* size = nullptr);
  int Release(const char* name);
  // For users that find an entry's content unusable (a picture shorter than its header
  // says): ends the run exactly as a missing entry does.
  [[noreturn]] void FailEntry(const char* name);

  // For tests and the tools.
  int EntryCount() const { return entryCount; }
  const ArchiveEntry* Entries() const { return entries; }
  const CacheNode* CacheHead() const { return cacheList; }

 private:
  int openFlag = 0;
  int fileHandle = -1;
  int entryCount = 0;
  ArchiveEntry* entries = nullptr;
  uint32_t* offsets = nullptr;
  uint8_t* scratch = nullptr;
  CacheNode* cacheList = nullptr;

  [[noreturn]] void Fatal(const char* name, const char* reason);

  // The open archive; fileHandle is 0 while it is open (the only file kept open).
  ResourceFile archive_;
  std::string folder_;
  FatalHandler fatal_;
  std::string problem_;
  uint64_t cachedBytes_ = 0;
  bool freesHeld_ = false;
};
