// The documents of a magazine, read once each, and the order in which a reader meets them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "assets/vka_document.h"
#include "base/ascii.h"
#include "magazine/magazine_source.h"

struct LoadedDocument {
  std::string name;
  bool found = false;
  bool parsed = false;
  std::string error;  // why it did not parse, or why a document that is there cannot be read
  std::vector<uint8_t> bytes;
  VkaDocument doc;
};

class MagazineIndex {
 public:
  explicit MagazineIndex(MagazineSource& source) : source_(source) {}
  // Names compare as the resource cache compares them (A-Z equal to a-z).
  const LoadedDocument& Document(const std::string& name);
  // The documents the reader opens by itself (at start and from its buttons), then every document a
  // link leads to, breadth first from "mainmenu.vka"; each once. Documents that are missing or do
  // not parse are listed too.
  std::vector<std::string> Reachable();
  MagazineSource& Source() { return source_; }
  const FontWidths& Fonts();

 private:
  MagazineSource& source_;
  std::map<std::string, LoadedDocument> docs_;
  FontWidths fonts_;
  bool fontsRead_ = false;
};

// True for a link that opens a document page (not a song).
inline bool IsDocumentLink(const VkaLink& l) {
  return l.page != 0;
}
