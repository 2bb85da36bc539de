// The archive side of CResource: the directory read once at Open, entries read by name.
#include <lzo/lzo1x.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "base/byte_reader.h"
#include "base/utf8_path.h"
#include "resource/resource.h"

namespace {

constexpr uint32_t kPackedFlag = 1;

bool IsPacked(const ArchiveEntry& entry) {
  return (entry.flags & kPackedFlag) != 0;
}
uint64_t StoredLength(const ArchiveEntry& entry) {
  return IsPacked(entry) ? entry.packedSize : entry.size;
}

// An entry can only be read when its stored bytes lie inside the file. The directory does
// not say where the data ends, so a damaged size is only noticed here; such an entry fails
// to read (and Load falls through to the loose file) while the rest of the archive stays
// usable, rather than refusing the whole archive for one bad record.
bool StoredInFile(uint64_t offset, const ArchiveEntry& entry, uint64_t fileLength) {
  return offset <= fileLength && StoredLength(entry) <= fileLength - offset;
}

// An LZO1X stream gains at most 255 bytes of output per byte of input (a run length grows
// by 255 for each zero byte), so a packed entry claiming more than this cannot unpack to
// its size. Refusing it before the block is allocated keeps a damaged size from costing
// gigabytes; the unpacking would have failed anyway.
// The other way, LZO1X grows incompressible input by at most size/16 + 67 bytes, so a
// larger packed size is damage too; this keeps the scratch buffer within the entry limit.
bool UnpackedSizePossible(const ArchiveEntry& entry) {
  return entry.size <= 256 * static_cast<uint64_t>(entry.packedSize) + 256 &&
         entry.packedSize <= entry.size + static_cast<uint64_t>(entry.size) / 16 + 67;
}

}  // namespace

int CResource::Open(const char* name) {
  if (openFlag) return 1;
  if (lzo_init() != LZO_E_OK) return 0;

  if (!name) {
    fileHandle = -1;
    entryCount = 0;
    entries = nullptr;
    offsets = nullptr;
    scratch = nullptr;
    cacheList = nullptr;
    openFlag = 1;
    return 1;
  }

  ResourceFile file;
  if (!file.Open(PathOf(folder_) / PathOf(name))) return 0;
  const uint64_t fileLength = file.Length();

  uint8_t countBytes[kArchiveCountBytes];
  if (!file.ReadExact(countBytes, sizeof countBytes)) return 0;
  const int32_t count = static_cast<int32_t>(GetU32(countBytes));
  // A count of 0 or less made the DOS reader's allocations fail; a count larger than the
  // file could hold would only fail at the read after a huge allocation, so it is refused
  // before anything is allocated.
  if (count <= 0) return 0;
  const uint64_t directoryBytes = kArchiveEntryBytes * static_cast<uint64_t>(count);
  if (directoryBytes > fileLength - kArchiveCountBytes) return 0;

  std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[directoryBytes]);
  std::unique_ptr<ArchiveEntry[]> table(new (std::nothrow) ArchiveEntry[count]);
  std::unique_ptr<uint32_t[]> starts(new (std::nothrow) uint32_t[count]);
  if (!raw || !table || !starts) return 0;
  if (!file.ReadExact(raw.get(), directoryBytes)) return 0;

  ByteReader reader(raw.get(), directoryBytes);
  uint64_t running = kArchiveCountBytes + directoryBytes;
  uint32_t largestPacked = 0;
  for (int32_t i = 0; i < count; ++i) {
    ArchiveEntry& entry = table[i];
    reader.Bytes(entry.name, sizeof entry.name);
    entry.flags = reader.U32();
    entry.size = reader.U32();
    entry.packedSize = reader.U32();
    // Once the running offset has passed the end of the file every later entry is
    // unreadable anyway; the stored offset is clamped so that it cannot wrap back into it.
    starts[i] = running > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(running);
    // The scratch buffer is sized only for packed entries that can actually be read, so a
    // damaged packed size cannot make Open allocate gigabytes. A packed size larger than
    // its unpacked size is possible (incompressible data) but bounded by the same rule.
    if (IsPacked(entry) && entry.packedSize > largestPacked && entry.size <= kEntryLimitBytes &&
        UnpackedSizePossible(entry) && StoredInFile(running, entry, fileLength)) {
      largestPacked = entry.packedSize;
    }
    running += StoredLength(entry);
  }
  if (!reader.ok()) return 0;

  std::unique_ptr<uint8_t[]> buffer;
  if (largestPacked > 0) {
    buffer.reset(new (std::nothrow) uint8_t[largestPacked]);
    if (!buffer) return 0;
  }

  archive_ = std::move(file);
  fileHandle = 0;
  entryCount = count;
  entries = table.release();
  offsets = starts.release();
  scratch = buffer.release();
  cacheList = nullptr;
  openFlag = 1;
  return 1;
}

int CResource::Close() {
  if (!openFlag) return 1;
  // DOS: the nodes go, their blocks stay, so a holder that never released its name keeps a
  // valid block for the rest of the run. A leak checker reports these blocks (allocated
  // under Load) and is told to expect them. A shelf's run frees them: it has no holder left.
  while (cacheList) {
    CacheNode* next = cacheList->next;
    if (freesHeld_) delete[] cacheList->data;
    delete cacheList;
    cacheList = next;
  }
  delete[] entries;
  delete[] offsets;
  delete[] scratch;
  entries = nullptr;
  offsets = nullptr;
  scratch = nullptr;
  entryCount = 0;
  cachedBytes_ = 0;
  if (fileHandle != -1) archive_.Close();
  fileHandle = -1;
  openFlag = 0;
  return 1;
}

uint8_t* CResource::ReadFromArchive(const char* name, int* size, uint64_t limit) {
  problem_.clear();
  if (!openFlag || !entries || !IsPlainResourceName(name)) return nullptr;
  int index = -1;
  for (int i = 0; i < entryCount; ++i) {
    if (ResourceNamesMatch(entries[i].name, name)) {
      index = i;
      break;
    }
  }
  if (index < 0) return nullptr;

  const ArchiveEntry& entry = entries[index];
  auto fail = [this](const char* why) -> uint8_t* {
    problem_ = why;
    return nullptr;
  };
  if (entry.size == 0) return fail("is empty in the archive");
  if (entry.size > kEntryLimitBytes) return fail(kResourceTooLarge);
  if (entry.size > limit) return fail(kResourceCacheFull);
  if (!StoredInFile(offsets[index], entry, archive_.Length()))
    return fail("is damaged in the archive (its bytes run past the end of the file)");
  if (IsPacked(entry) && !UnpackedSizePossible(entry))
    return fail("is damaged in the archive (its packed size cannot unpack to its size)");
  if (!archive_.Seek(offsets[index])) return fail("cannot be read from the archive (seek failed)");

  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[entry.size]);
  if (!block) return fail(kResourceNoMemory);

  // The archive stays open for the whole run; a file cut short or replaced meanwhile
  // shows here, and is said so rather than taken for a missing entry.
  const char* shortRead =
      "cannot be read from the archive: the file is shorter than when it was opened";
  if (IsPacked(entry)) {
    // A packed size of 0 leaves nothing to unpack; the scratch buffer may then be null.
    if (entry.packedSize == 0 || !scratch)
      return fail("is damaged in the archive (nothing to unpack)");
    if (!archive_.ReadExact(scratch, entry.packedSize)) return fail(shortRead);
    lzo_uint unpacked = entry.size;
    int result = lzo1x_decompress_safe(scratch, entry.packedSize, block.get(), &unpacked, nullptr);
    if (result != LZO_E_OK || unpacked != entry.size)
      return fail("is damaged in the archive (its packed bytes do not unpack)");
  } else {
    if (!archive_.ReadExact(block.get(), entry.size)) return fail(shortRead);
  }
  if (size) *size = static_cast<int>(entry.size);
  return block.release();
}
