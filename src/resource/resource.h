// CResource: the magazine's named entries, read from the archive "vk_nerol.dat" (stored
// plain or LZO1X-packed) or, failing that, from loose files in data/, and shared through a
// reference-counted cache.
//
// Failure modes: Open returns 0 and keeps nothing; ReadFromArchive and ReadLooseFile return
// null and keep nothing; Load never returns null: an entry found nowhere ends the run
// through the fatal handler (exit status 1, nothing on standard output).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// One directory record of the archive, exactly as stored (24 bytes).
struct ArchiveEntry {
  char name[12];        // zero-padded; a 12-character name has no terminator
  uint32_t flags;       // bit 0: stored LZO1X-packed
  uint32_t size;        // length after unpacking
  uint32_t packedSize;  // stored length of a packed entry
};

struct CacheNode {
  char name[12];        // as first given to Load, zero-filled, not terminated at 12
  uint8_t* data;        // owned: the entry's bytes
  int referenceCount;
  CacheNode* next;
  uint32_t size;        // the entry's true length (the DOS reader did not keep it)
};

// Names match over at most 12 characters, A-Z equal to a-z, every other byte exact.
bool ResourceNamesMatch(const char* a, const char* b);
// A name that is a plain file name: no path separator, drive letter or "..".
bool IsPlainResourceName(const char* name);

class CResource {
 public:
  CResource() = default;
  ~CResource() { Close(); }
  CResource(const CResource&) = delete;
  CResource& operator=(const CResource&) = delete;

  // The folder that holds the archive and data/ ("" = the current folder). Set before Open.
  void SetFolder(const std::string& folder) { folder_ = folder; }
  const std::string& Folder() const { return folder_; }
  // What Load does when an entry exists nowhere: called with the name, must not return.
  // The default writes one line naming the entry to standard error and exits with status 1.
  void SetFatalHandler(std::function<void(const char* name)> handler) { fatal_ = std::move(handler); }

  // `name` = the archive file, relative to the folder; null = directory mode.
  int Open(const char* name);
  int Close();
  bool IsOpen() const { return openFlag != 0; }
  bool InDirectoryMode() const { return openFlag != 0 && fileHandle == -1; }

  // A new block with the entry's bytes (caller owns it, free with delete[]), or null.
  uint8_t* ReadFromArchive(const char* name, int* size);
  // A new block with data/ + name (caller owns it, delete[]), or null.
  uint8_t* ReadLooseFile(const char* name, int* size);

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

  std::string folder_;
  std::function<void(const char*)> fatal_;
};
