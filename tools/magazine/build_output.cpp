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
  if (!state.loose)
    return !state.archive.hash.empty() && DigestFileInside(outDir, kArchiveName, &d) &&
           d == state.archive;
  // An archive beside the loose files would be read before them.
  if (state.written.empty() || fs::exists(fs::symlink_status(fs::path(outDir) / kArchiveName, ec)))
    return false;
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
  if (!next_.OpenFolder(kDataFolder, &data, &none, false)) return true;
  for (const std::string& n : data.Names())
    if (!data.Remove(n, error)) return false;
  return true;
}

bool BuildOutput::Stage(bool loose, const std::vector<uint8_t>& archive,
                        const std::vector<StagedEntry>& entries, BuildState* now,
                        std::string* error) {
  if (!ClearStage(error)) return false;
  now->loose = loose;
  now->archive = {};
  now->written.clear();
  if (!loose) {
    if (!next_.Write(kArchiveName, archive, error)) return false;
    now->archive = DigestOf(archive);
    return true;
  }
  OutputFolder data;
  if (!next_.OpenFolder(kDataFolder, &data, error)) return false;
  for (const StagedEntry& e : entries) {
    if (!data.Write(*e.name, *e.bytes, error)) return false;
    now->written[*e.name] = DigestOf(*e.bytes);
  }
  return true;
}

bool BuildOutput::Publish(const BuildState& before, const BuildState& now, std::string* error) {
  OutputFolder outData;
  std::string none;
  if (!now.loose) {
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
  for (const auto& [name, digest] : before.written)
    if (!now.written.count(name) && !outData.Remove(name, error)) return false;
  return true;
}
