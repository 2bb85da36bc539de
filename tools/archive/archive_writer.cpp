/*
 * Turns named blocks of bytes into an archive, either whole in memory or streamed through a
 * callback. PrepareArchiveEntries picks the packed or plain form of each entry, BuildRawArchive
 * lays out the count, the directory and the stored bytes, and BuildArchive chains the two.
 * WriteArchiveStreamed uses the same layout code for its directory but loads the entries twice
 * instead of holding them. The builders do not call the name checks, so a caller that needs every
 * entry to be findable runs CheckArchiveNames first.
 */
#include "archive/archive_writer.h"

#include <lzo/lzo1x.h>

#include <cstdio>
#include <memory>

#include "base/byte_reader.h"
#include "base/names.h"
#include "resource/resource.h"

std::vector<uint8_t> LzoPack(const std::vector<uint8_t>& data) {
  // Failure is reported as an empty result, which the callers here take as "store it plain".
  if (lzo_init() != LZO_E_OK) return {};
  // The worst case of LZO1X on incompressible input.
  std::vector<uint8_t> out(data.size() + data.size() / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
  // The compressor replaces this with the length it produced, and the resize below cuts the buffer
  // to it. 100 input bytes get a buffer of 100 + 6 + 64 + 3 = 173.
  lzo_uint outLength = out.size();
  if (lzo1x_999_compress(data.data(), data.size(), out.data(), &outLength, work.data()) !=
      LZO_E_OK) {
    return {};
  }
  out.resize(outLength);
  return out;
}

std::vector<RawArchiveEntry> PrepareArchiveEntries(const std::vector<ArchiveInput>& inputs,
                                                   const EntryPacker& pack) {
  std::vector<RawArchiveEntry> entries;
  entries.reserve(inputs.size());
  for (const ArchiveInput& input : inputs) {
    RawArchiveEntry entry;
    entry.name = input.name.substr(0, kNameLength);
    entry.size = static_cast<uint32_t>(input.data.size());
    std::vector<uint8_t> packed;
    // With compress 0 `packed` stays empty, which selects the plain form below.
    if (input.compress != 0) packed = pack(input.data);
    // An entry of 1000 bytes that packs to 1000 is stored plain under -1 but packed under 1. Even
    // 1 falls back to plain when the packer returns nothing.
    bool usePacked = input.compress == 1 ? !packed.empty()
                                         : !packed.empty() && packed.size() < input.data.size();
    if (usePacked) {
      entry.flags = 1;
      entry.packedSize = static_cast<uint32_t>(packed.size());
      entry.stored = std::move(packed);
    } else {
      entry.stored = input.data;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<uint8_t> BuildRawArchive(const std::vector<RawArchiveEntry>& entries,
                                     std::optional<int32_t> count) {
  size_t total = kArchiveCountBytes + kArchiveEntryBytes * entries.size();
  for (const RawArchiveEntry& entry : entries) total += entry.stored.size();
  // Zero-filled, so names shorter than 12 bytes come out padded. With two entries this is 4 + 2 *
  // 24 = 52 bytes, and the first stored byte lands at offset 52.
  std::vector<uint8_t> out(kArchiveCountBytes + kArchiveEntryBytes * entries.size());
  out.reserve(total);
  // An override changes only this number; all the records and stored bytes are still written.
  PutU32(out.data(), static_cast<uint32_t>(count.value_or(static_cast<int32_t>(entries.size()))));
  uint8_t* record = out.data() + 4;
  for (const RawArchiveEntry& entry : entries) {
    for (size_t i = 0; i < kNameLength && i < entry.name.size(); ++i) {
      record[i] = static_cast<uint8_t>(entry.name[i]);
    }
    PutU32(record + 12, entry.flags);
    PutU32(record + 16, entry.size);
    PutU32(record + 20, entry.packedSize);
    record += kArchiveEntryBytes;
  }
  // The directory holds no offsets: a reader finds an entry by adding up the stored lengths before
  // it, so this order must match the records.
  for (const RawArchiveEntry& entry : entries) {
    out.insert(out.end(), entry.stored.begin(), entry.stored.end());
  }
  return out;
}

std::vector<uint8_t> BuildArchive(const std::vector<ArchiveInput>& inputs,
                                  const EntryPacker& pack) {
  return BuildRawArchive(PrepareArchiveEntries(inputs, pack));
}

namespace {

// Entry `bytes` as stored: packed (flags 1) where that is smaller.
void Stored(const std::vector<uint8_t>& bytes, const EntryPacker& pack, RawArchiveEntry* entry,
            std::vector<uint8_t>* stored) {
  std::vector<uint8_t> packed = pack(bytes);
  entry->size = static_cast<uint32_t>(bytes.size());
  if (!packed.empty() && packed.size() < bytes.size()) {
    entry->flags = 1;
    entry->packedSize = static_cast<uint32_t>(packed.size());
    *stored = std::move(packed);
  } else {
    entry->flags = 0;
    entry->packedSize = 0;
    *stored = bytes;
  }
}

}  // namespace

bool WriteArchiveStreamed(const std::vector<std::string>& names,
                          const std::function<bool(size_t, std::vector<uint8_t>*)>& load,
                          const EntryPacker& pack, const ChunkWriter& write) {
  // `stored` stays empty in these records, so BuildRawArchive returns the count and directory
  // alone.
  std::vector<RawArchiveEntry> records(names.size());
  std::vector<uint8_t> bytes, stored;
  for (size_t i = 0; i < names.size(); ++i) {
    records[i].name = names[i].substr(0, kNameLength);
    if (!load(i, &bytes)) return false;
    Stored(bytes, pack, &records[i], &stored);
  }
  std::vector<uint8_t> head = BuildRawArchive(records);
  if (!write(head.data(), head.size())) return false;
  // The directory is already out, so a stored length that changed now would shift every later
  // entry. The write comes last in the condition and runs only when flags and sizes agree. After a
  // false return the output may be partly written.
  for (size_t i = 0; i < names.size(); ++i) {
    RawArchiveEntry again;
    if (!load(i, &bytes)) return false;
    Stored(bytes, pack, &again, &stored);
    bytes = {};
    if (again.flags != records[i].flags || again.size != records[i].size ||
        again.packedSize != records[i].packedSize || !write(stored.data(), stored.size()))
      return false;
  }
  return true;
}

std::string CheckArchiveName(const std::string& name) {
  if (name.empty()) return "an entry needs a name";
  if (name.size() > kNameLength) return "names are at most 12 characters long";
  // Must come before the c_str() call below, which would see only the part ahead of the zero byte.
  if (name.find('\0') != std::string::npos) return "a name cannot hold a zero byte";
  if (!IsPlainResourceName(name.c_str()) || name == ".") {
    return "a name cannot hold '/', '\\', ':' or \"..\"";
  }
  return "";
}

std::string CheckArchiveNames(const std::vector<ArchiveInput>& inputs) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& name = inputs[i].name;
    std::string problem = CheckArchiveName(name);
    if (!problem.empty()) return "\"" + name + "\": " + problem;
    for (size_t j = 0; j < i; ++j) {
      // The reader takes the first of two names equal ignoring case, so the second could
      // never be read.
      if (ResourceNamesMatch(inputs[j].name.c_str(), name.c_str())) {
        return "\"" + name + "\": same name as \"" + inputs[j].name + "\" (case is ignored)";
      }
    }
  }
  return "";
}
