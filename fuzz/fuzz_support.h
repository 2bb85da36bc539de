// What every fuzz target shares: a scratch magazine folder, a fatal handler that escapes
// back into the target instead of ending the process, and handing back every cached entry
// so that LeakSanitizer only sees what a target really lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "magazine/magazine_source.h"
#include "resource/resource.h"

// Thrown by the escaping fatal handler. It only ever travels inside a fuzz target: the
// reader itself ends the run at that point.
struct FuzzEscape {};

// Load of a name found nowhere, and FailEntry, come back here as FuzzEscape.
void InstallEscapingFatal(CResource& res);
// `res` over the fuzz folder with the escaping fatal handler, opened on `archive` (a name in
// the folder) or on the loose files alone. Returns what Open returns.
bool OpenFuzzResources(CResource& res, const char* archive = nullptr);
// The test magazine without its songs (fonts, pictures, documents) as loose files under
// data/, for the targets that fuzz one entry among them.
void WriteStandardEntries();
// A target's rig: made at the first input, kept for the process (never destroyed, so no
// order of destruction at exit matters and LeakSanitizer sees it still reachable).
template <typename T>
T& MadeOnce() {
  static T* made = new T;
  return *made;
}

// One folder per process under /dev/shm (or the temporary folder) with a data/ folder.
const std::string& FuzzFolder();
void WriteEntry(const std::string& name, const uint8_t* data, size_t size);
void WriteEntry(const std::string& name, const std::vector<uint8_t>& bytes);
void WriteArchiveFile(const uint8_t* data, size_t size);
void RemoveEntry(const std::string& name);

// A whole magazine from fuzz input: the test magazine (songs and all) as loose files under
// data/, written once, and the input as vk_nerol.dat over it, so that whatever entries the
// input's archive holds replace the loose ones (the archive is tried first). Returns the
// magazine's folder.
const std::string& WriteFuzzMagazine(const uint8_t* data, size_t size);
void RemoveArchive();
// The same magazine opened as the toolkit opens one; an archive the toolkit refuses is taken
// away so that the loose files still make a magazine. False only when even they do not.
bool OpenFuzzMagazine(const uint8_t* data, size_t size, MagazineSource* source);

// Releases every cache node except those named in `keep`, whatever their counts.
void ReleaseAllExcept(CResource& res, std::initializer_list<const char*> keep = {});

// Copies fuzz input into a heap block of exactly that size (new[] keeps it aligned for the
// 16-bit pixels), so that a read one byte past the end is caught.
class ExactBlock {
 public:
  ExactBlock(const uint8_t* data, size_t size);
  const uint8_t* data() const { return block_.get(); }
  uint8_t* data() { return block_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<uint8_t[]> block_;
  size_t size_;
};
