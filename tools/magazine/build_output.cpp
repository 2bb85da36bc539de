/*
 * Stages a finished magazine in a folder of its own, then renames it into the output folder. Stage
 * clears the staging folder, writes one archive or a set of loose files, and records their sizes
 * and hashes in a BuildState, which Publish uses to know what to move. Both work through next_,
 * which is opened while clearing, so Publish needs a successful Stage on the same object first.
 * OutputIntact stands apart: it rereads the output and compares it with a remembered state.
 */
#include "magazine/build_output.h"

#include <filesystem>

#include "resource/resource.h"

namespace fs = std::filesystem;

namespace {
constexpr char kDataFolder[] = "data";
}  // namespace

bool OutputIntact(const std::string& outDir, const BuildState& state) {
  std::error_code ec;
  FileDigest d;
  // An empty hash here, or an empty written list below, means nothing was recorded, and that
  // counts as not intact.
  if (!state.loose)
    return !state.archive.hash.empty() && DigestFileInside(outDir, kArchiveName, &d) &&
           d == state.archive;
  // An archive beside the loose files would be read before them.
  if (state.written.empty() || fs::exists(fs::symlink_status(fs::path(outDir) / kArchiveName, ec)))
    return false;
  // Only recorded names are compared; an extra file in data/ does not change the answer.
  for (const auto& [name, digest] : state.written)
    if (!DigestFileInside(outDir, std::string(kDataFolder) + "/" + name, &d) || d != digest)
      return false;
  return true;
}

bool BuildOutput::ClearStage(std::string* error) {
  if (!build_.OpenFolder(kBuildNextFolder, &next_, error) || !next_.Remove(kArchiveName, error))
    return false;
  OutputFolder data;
  std::string none;
  // A data folder that does not open counts as nothing to clear, so its message goes to `none`,
  // not to the caller.
  if (!next_.OpenFolder(kDataFolder, &data, &none, false)) return true;
  for (const std::string& n : data.Names())
    if (!data.Remove(n, error)) return false;
  return true;
}

bool BuildOutput::Stage(bool loose, const StagedEntries& entries, BuildState* now,
                        std::string* error) {
  if (!ClearStage(error)) return false;
  now->loose = loose;
  now->archive = {};
  now->written.clear();
  std::vector<uint8_t> bytes;
  if (!loose) {
    BuildHasher hash;
    uint64_t size = 0;
    bool loaded = true;
    // Remembers whether the last load worked, so a failed write can be told from a cached entry
    // that no longer loads.
    auto load = [&](size_t i, std::vector<uint8_t>* b) { return loaded = entries.load(i, b); };
    auto produce = [&](const ChunkWriter& write) {
      // The digest is taken from the chunks on their way to the file, so the archive need not be
      // read again.
      return WriteArchiveStreamed(entries.names, load, entries.pack,
                                  [&](const void* data, size_t n) {
                                    hash.Stream(static_cast<const uint8_t*>(data), n);
                                    size += n;
                                    return write(data, n);
                                  });
    };
    if (!next_.WriteStreamed(kArchiveName, produce, error)) {
      if (!loaded)
        *error = next_.Path() + "/" + kArchiveName + ": a cached entry changed meanwhile";
      return false;
    }
    now->archive = {size, hash.Hex()};
    return true;
  }
  OutputFolder data;
  if (!next_.OpenFolder(kDataFolder, &data, error)) return false;
  for (size_t i = 0; i < entries.names.size(); ++i) {
    const std::string& name = entries.names[i];
    if (!entries.load(i, &bytes))
      return *error = name + ": a cached entry changed meanwhile", false;
    if (!data.Write(name, bytes, error)) return false;
    now->written[name] = DigestOf(bytes);
  }
  return true;
}

bool BuildOutput::Publish(const BuildState& before, const BuildState& now, std::string* error) {
  OutputFolder outData;
  std::string none;
  if (!now.loose) {
    // The archive goes in before the loose files are removed, so a failed move leaves the earlier
    // loose files untouched.
    if (!next_.MoveTo(kArchiveName, out_, kArchiveName, error)) return false;
    if (!out_.OpenFolder(kDataFolder, &outData, &none, false)) return true;
    for (const auto& [name, digest] : before.written)
      if (!outData.Remove(name, error)) return false;
    return true;
  }
  OutputFolder nextData;
  if (!next_.OpenFolder(kDataFolder, &nextData, error) ||
      !out_.OpenFolder(kDataFolder, &outData, error))
    return false;
  // The old archive is read before loose files: until every file is in place it keeps the
  // old magazine whole.
  for (const auto& [name, digest] : now.written)
    if (!nextData.MoveTo(name, outData, name, error)) return false;
  if (!out_.Remove(kArchiveName, error)) return false;
  // If the last build wrote A and B and this one writes B and C, only A is removed; B has just
  // been replaced.
  for (const auto& [name, digest] : before.written)
    if (!now.written.count(name) && !outData.Remove(name, error)) return false;
  return true;
}
