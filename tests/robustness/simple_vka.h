// Documents for the robustness tests and the fuzz seeds in one line each: a title and pages
// of text, pictures and links, through the toolkit's own serialiser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/vka_document.h"

struct SimplePage {
  int32_t number;
  std::string text;  // raw bytes; the closing 0xFF is added
  std::vector<VkaPicture> pictures;
  std::vector<VkaLink> links;
};

inline std::vector<uint8_t> SimpleVka(const std::string& title,
                                      const std::vector<SimplePage>& pages) {
  VkaDocument doc;
  doc.title = title;
  for (const SimplePage& p : pages) {
    VkaPage page;
    page.number = p.number;
    page.text.assign(p.text.begin(), p.text.end());
    page.pictures = p.pictures;
    page.links = p.links;
    doc.pages.push_back(page);
  }
  return SerializeDocument(doc);
}
