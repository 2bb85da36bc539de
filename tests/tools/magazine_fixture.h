// A small but complete magazine in a temporary data/ folder, built from parts the tests can
// break one at a time.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "assets/vka_document.h"

struct MagazineFixture {
  MagazineFixture();
  ~MagazineFixture();
  // Writes every entry into folder/data/ (after removing what was there).
  void Write();
  std::vector<uint8_t> Picture(int w, int h, uint16_t colour) const;
  std::vector<uint8_t>& operator[](const std::string& name) { return entries[name]; }

  std::filesystem::path folder;
  std::map<std::string, std::vector<uint8_t>> entries;
  std::map<std::string, VkaDocument> documents;  // serialised by Write
};

VkaPage TextPage(int number, const std::string& text);
VkaLink Link(int page, const std::string& name);
