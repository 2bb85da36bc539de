/*
 * Decides whether a typed path can be opened as a magazine, and finds the installed sample.
 * CheckMagazinePath first reduces the path to a folder, then scans that folder once for an archive
 * and a data folder, and looks closer only when one of the two is absent. Each refusal goes
 * through one helper that fills the error line, and the result folder is written only on success.
 */
#include "app/magazine_path.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/ascii.h"
#include "base/byte_reader.h"
#include "base/utf8_path.h"
#include "platform/program_location.h"
#include "resource/resource.h"

namespace fs = std::filesystem;

namespace {

// An empty path means the current folder, which a message has to show as something readable.
std::string Shown(const fs::path& p) {
  return p.empty() ? std::string(".") : Utf8Of(p);
}

bool IsDataFolderName(const std::string& name) {
  return EqualsIgnoringCase(name, "data");
}

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Why the archive cannot serve as the magazine, or "" when its directory is whole.
std::string ArchiveProblem(const fs::path& archive) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(Utf8Of(archive).c_str(), "rb"));
  if (!file) return std::string("cannot be read (") + std::strerror(errno) + ")";
  std::error_code ec;
  uint64_t length = fs::file_size(archive, ec);
  if (ec) return "cannot be read (" + ec.message() + ")";
  unsigned char count[kArchiveCountBytes];
  if (length < kArchiveCountBytes ||
      std::fread(count, 1, kArchiveCountBytes, file.get()) != kArchiveCountBytes)
    return "truncated (" + std::to_string(length) + " bytes, too short to list its entries)";
  // Read as signed, so a count with its top bit set turns negative and is refused with zero:
  // 0xFFFFFFFF becomes -1.
  int32_t entries = static_cast<int32_t>(GetU32(count));
  if (entries <= 0) return "damaged (it lists no entries)";
  // Worked out in 64 bits, so a huge entry count cannot wrap to a small size and pass. Only the
  // directory has to fit; the entries' own data is not looked at.
  uint64_t needed = kArchiveCountBytes + kArchiveEntryBytes * static_cast<uint64_t>(entries);
  if (needed > length)
    return "truncated (its " + std::to_string(entries) + " entries need " + std::to_string(needed) +
           " bytes, the file has " + std::to_string(length) + ")";
  return "";
}

}  // namespace

bool CheckMagazinePath(const std::string& given, std::string* dir, std::string* error) {
  fs::path folder = PathOf(given);
  std::error_code ec;
  auto fail = [&](const fs::path& p, const std::string& what) {
    *error = Shown(p) + ": " + what;
    return false;
  };

  fs::file_status status = fs::status(given.empty() ? fs::path(".") : folder, ec);
  // A missing path may also set ec; it is let through here to get the plainer message below.
  if (ec && ec != std::errc::no_such_file_or_directory) return fail(folder, ec.message());
  if (!fs::exists(status)) return fail(folder, "no such file or folder");
  if (fs::is_regular_file(status)) {
    if (folder.filename() != kArchiveName)
      return fail(folder,
                  std::string("not a magazine (name its folder or its ") + kArchiveName + ")");
    // For a bare archive name the parent is the empty path, which again stands for the current
    // folder.
    folder = folder.parent_path();
  } else if (!fs::is_directory(status)) {
    return fail(folder, "not a folder or a file");
  }

  // What the folder holds.
  bool anything = false, archive = false;
  fs::path data;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return fail(folder, "cannot be read (" + ec.message() + ")");
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return fail(folder, "cannot be read (" + ec.message() + ")");
    anything = true;
    std::string name = Utf8Of(it->path().filename());
    std::error_code kind;
    if (name == kArchiveName && !it->is_directory(kind)) archive = true;
    // Where case matters, several spellings can coexist. The lowest in byte order wins, "DATA"
    // before "Data" before "data", so the choice does not depend on the listing order.
    if (IsDataFolderName(name) && it->is_directory(kind) && (data.empty() || name < Utf8Of(data)))
      data = name;
  }
  if (!anything) return fail(folder, "the folder is empty (a magazine has vk_nerol.dat or data/)");
  if (!archive && data.empty()) return fail(folder, "holds neither vk_nerol.dat nor data/");

  // The archive must be present here, since a folder with neither was refused above. With no data
  // folder to fall back on, its directory has to be whole.
  if (data.empty()) {
    std::string problem = ArchiveProblem(folder / kArchiveName);
    if (!problem.empty())
      return fail(folder / kArchiveName, problem + ", and there is no data/ beside it");
  } else if (!archive) {
    fs::directory_iterator loose(folder / data, ec);
    if (ec) return fail(folder / data, "cannot be read (" + ec.message() + ")");
    if (loose == fs::directory_iterator())
      return fail(folder / data, "empty, and there is no vk_nerol.dat beside it");
  }
  *dir = Utf8Of(folder);
  return true;
}

std::string InstalledSampleFolder() {
#ifdef VKMAG_SAMPLE_FROM_BIN
  std::string bin = ProgramFolder();
  if (bin.empty()) return "";
  std::error_code ec;
  // weakly_canonical accepts parts that do not exist, so an absent sample is normally caught by
  // the archive test that follows.
  fs::path sample = fs::weakly_canonical(PathOf(bin) / VKMAG_SAMPLE_FROM_BIN, ec);
  if (ec || !fs::is_regular_file(sample / kArchiveName, ec)) return "";
  return Utf8Of(sample);
#else
  return "";
#endif
}
