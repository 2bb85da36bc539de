// A magazine as the toolkit opens it: a folder with vk_nerol.dat and/or data/, or an
// archive file. Entries are read the way the reader reads them (archive first, then the
// loose file), but a missing entry is an answer here, not the end of the run.
//
// Failure modes: Open returns false with `error` set when the path holds neither an archive
// nor a data/ folder; Read returns false for an entry found nowhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "assets/markup.h"
#include "resource/resource.h"

class MagazineSource {
 public:
  bool Open(const std::string& path, std::string* error);
  // `problem` (when given) receives why an entry that is there could not be read, and is
  // left empty for one found nowhere.
  bool Read(const std::string& name, std::vector<uint8_t>* bytes, std::string* problem = nullptr);
  // As Read, but only what may be published: an archive entry, or a loose file that is a
  // regular file inside the magazine's folder (a link leading out of it is refused).
  bool ReadPublishable(const std::string& name, std::vector<uint8_t>* bytes, std::string* problem);
  bool Exists(const std::string& name);
  // Every entry name the magazine holds: the archive's, then loose files not in it.
  std::vector<std::string> Names() const;
  // The reader's own resource object over the same magazine, for code that loads through it.
  CResource& Resources() { return resources_; }
  // The magazine's name for people: its title entry (what build makes from the manifest's
  // [magazine] title, or its source folder's name), else the name of its own folder.
  std::string Title();

 private:
  CResource resources_;
  std::string folder_;
  bool hasArchive_ = false;
};

// font1.vks..font3.vks from a folder of them or from a magazine; false when none is there.
bool LoadFontWidths(const std::string& path, FontWidths* fonts);
