// vkmag-tool pack, list, extract and verify: the archive half of the toolkit. Reading goes
// through the reader's own CResource, so what `verify` accepts is what the reader reads.
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive_writer.h"
#include "base/names.h"
#include "cli/commands.h"
#include "cli/cp437_text.h"
#include "cli/tool_error.h"
#include "cli/tool_print.h"
#include "files/output_file.h"
#include "files/whole_file.h"
#include "resource/resource.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) {
  return ToolFail(message);
}

// The entry's name as stored: up to the first zero byte, or all 12 bytes.
std::string EntryName(const ArchiveEntry& entry) {
  return std::string(entry.name, strnlen(entry.name, kNameLength));
}

// For showing a name that may hold any byte.
// An entry's name as the reader's screen would show it: code page 437, control codes as
// their pictures, so a name can never drive the terminal.
std::string Printable(const std::string& name) {
  return Cp437Text(name);
}

bool IsPacked(const ArchiveEntry& entry) {
  return (entry.flags & 1) != 0;
}
uint64_t StoredLength(const ArchiveEntry& entry) {
  return IsPacked(entry) ? entry.packedSize : entry.size;
}

// The index of an earlier entry the reader would find instead of entry `i`, or -1.
int ShadowedBy(const CResource& archive, int i) {
  for (int j = 0; j < i; ++j) {
    if (ResourceNamesMatch(archive.Entries()[j].name, archive.Entries()[i].name)) return j;
  }
  return -1;
}

bool OpenArchive(CResource& archive, const char* path) {
  if (archive.Open(path) && !archive.InDirectoryMode()) return true;
  Fail(std::string(path) +
       ": not a readable archive (missing, or its directory is empty or cut short)");
  return false;
}

}  // namespace

int RunPack(int argc, char** argv) {
  if (argc < 3) return ToolUsageError("pack", "pack needs an archive and at least one file");

  std::vector<ArchiveInput> inputs;
  for (int i = 2; i < argc; ++i) {
    ArchiveInput input;
    input.name = fs::path(argv[i]).filename().string();
    std::string error;
    if (!ReadWholeFile(argv[i], &input.data, &error)) return Fail("cannot read " + error);
    // The reader cannot read an entry of size 0, so one could never be used.
    if (input.data.empty()) return Fail(std::string(argv[i]) + " is empty");
    if (input.data.size() > static_cast<size_t>(INT_MAX)) {
      return Fail(std::string(argv[i]) + " is too large for an archive entry");
    }
    inputs.push_back(std::move(input));
  }
  std::string problem = CheckArchiveNames(inputs);
  if (!problem.empty()) return Fail(problem);

  std::vector<uint8_t> bytes = BuildArchive(inputs);
  // Entry offsets are 32-bit in the reader.
  if (bytes.size() > UINT32_MAX) return Fail("the archive would be larger than 4 GiB");
  std::string error;
  if (!WriteOutputFile(argv[1], bytes, &error)) return Fail("cannot write " + error);
  ToolPrint(stdout, "%s: %zu entries, %zu bytes\n", argv[1], inputs.size(), bytes.size());
  return 0;
}

int RunList(int argc, char** argv) {
  if (argc != 2) return ToolUsageError("list", "list needs exactly one archive");
  CResource archive;
  if (!OpenArchive(archive, argv[1])) return 1;

  auto ratio = [](uint64_t stored, uint64_t size) {
    char text[16];
    if (size == 0) return std::string("-");
    std::snprintf(text, sizeof text, "%.1f%%",
                  100.0 * static_cast<double>(stored) / static_cast<double>(size));
    return std::string(text);
  };
  ToolPrint(stdout, "%-12s  %-6s  %10s  %10s  %7s\n", "name", "stored", "size", "packed", "ratio");
  uint64_t totalSize = 0, totalStored = 0;
  for (int i = 0; i < archive.EntryCount(); ++i) {
    const ArchiveEntry& entry = archive.Entries()[i];
    const uint64_t stored = StoredLength(entry);
    totalSize += entry.size;
    totalStored += stored;
    ToolPrint(stdout, "%-12s  %-6s  %10" PRIu32 "  %10" PRIu64 "  %7s\n",
              Printable(EntryName(entry)).c_str(), IsPacked(entry) ? "packed" : "plain", entry.size,
              stored, ratio(stored, entry.size).c_str());
  }
  ToolPrint(stdout, "%-12s  %-6s  %10" PRIu64 "  %10" PRIu64 "  %7s\n",
            (std::to_string(archive.EntryCount()) + " entries").c_str(), "total", totalSize,
            totalStored, ratio(totalStored, totalSize).c_str());
  return 0;
}

int RunExtract(int argc, char** argv) {
  const char* archivePath = nullptr;
  fs::path folder = ".";
  std::vector<const char*> wanted;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-C") == 0) {
      if (i + 1 >= argc) return ToolUsageError("extract", "-C needs a folder");
      folder = argv[++i];
    } else if (!archivePath) {
      archivePath = argv[i];
    } else {
      wanted.push_back(argv[i]);
    }
  }
  if (!archivePath) return ToolUsageError("extract", "extract needs an archive");

  CResource archive;
  if (!OpenArchive(archive, archivePath)) return 1;
  int status = 0;

  std::vector<int> chosen;
  if (wanted.empty()) {
    for (int i = 0; i < archive.EntryCount(); ++i) {
      if (ShadowedBy(archive, i) >= 0) {
        ToolPrint(stderr,
                  "vkmag-tool: skipping entry %d \"%s\": an earlier entry has the "
                  "same name\n",
                  i, Printable(EntryName(archive.Entries()[i])).c_str());
        continue;
      }
      chosen.push_back(i);
    }
  } else {
    for (const char* name : wanted) {
      int found = -1;
      for (int i = 0; i < archive.EntryCount() && found < 0; ++i) {
        if (ResourceNamesMatch(archive.Entries()[i].name, name)) found = i;
      }
      if (found < 0) {
        status = Fail(std::string("no entry \"") + name + "\" in " + archivePath);
      } else {
        chosen.push_back(found);
      }
    }
  }

  // Entries are written beside their final name and renamed over it, so a link planted in
  // the folder is replaced, never written through.
  OutputFolder out;
  std::string error;
  if (!out.Open(folder.string(), true, &error)) return Fail("cannot create " + error);

  for (int index : chosen) {
    const std::string name = EntryName(archive.Entries()[index]);
    // The name comes from the file, so it is judged before it becomes a path: nothing is
    // ever written outside the chosen folder.
    std::string problem = CheckArchiveName(name);
    if (!problem.empty()) {
      status = Fail("refusing entry \"" + Printable(name) + "\": " + problem);
      continue;
    }
    int size = 0;
    uint8_t* block = archive.ReadFromArchive(name.c_str(), &size);
    if (!block) {
      status = Fail("entry \"" + name + "\" is damaged");
      continue;
    }
    std::unique_ptr<uint8_t[]> owned(block);
    if (!out.Write(name, block, static_cast<size_t>(size), &error)) {
      status = Fail("cannot write " + error);
      continue;
    }
    ToolPrint(stdout, "%s\n", Printable(name).c_str());
  }
  return status;
}

int RunVerify(int argc, char** argv) {
  if (argc != 2) return ToolUsageError("verify", "verify needs exactly one archive");
  CResource archive;
  if (!OpenArchive(archive, argv[1])) return 1;
  std::error_code error;
  const uint64_t fileLength = fs::file_size(argv[1], error);

  int damaged = 0;
  uint64_t offset =
      kArchiveCountBytes + kArchiveEntryBytes * static_cast<uint64_t>(archive.EntryCount());
  for (int i = 0; i < archive.EntryCount(); ++i) {
    const ArchiveEntry& entry = archive.Entries()[i];
    const std::string name = EntryName(entry);
    const uint64_t start = offset;
    offset += StoredLength(entry);

    std::string problem;
    int earlier = ShadowedBy(archive, i);
    if (earlier >= 0) {
      problem = "same name as entry " + std::to_string(earlier) + ", so it is never read";
    } else if (!IsPlainResourceName(name.c_str())) {
      problem = "not a plain file name, so it is never read";
    } else if (entry.size == 0) {
      problem = "size 0, which cannot be read";
    } else if (start + StoredLength(entry) > fileLength) {
      problem = "its stored bytes run past the end of the file";
    } else {
      int size = 0;
      uint8_t* block = archive.ReadFromArchive(name.c_str(), &size);
      if (!block) {
        problem =
            IsPacked(entry) ? "the packed stream does not unpack to its size" : "it cannot be read";
      }
      delete[] block;
    }
    if (problem.empty()) {
      ToolPrint(stdout, "ok       %s\n", Printable(name).c_str());
    } else {
      ++damaged;
      ToolPrint(stdout, "DAMAGED  %s: %s\n", Printable(name).c_str(), problem.c_str());
    }
  }
  ToolPrint(stdout, "%d entries, %d damaged\n", archive.EntryCount(), damaged);
  return damaged ? 1 : 0;
}
