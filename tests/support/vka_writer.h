// Builds .vka documents for tests: a title, pages with text bytes, pictures and links.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VkaPicture {
  std::string name;
  int32_t x, y;
  int32_t transparent;
};
struct VkaLink {
  int32_t left, top, right, bottom;  // as stored: screen rows minus 40
  int32_t page;
  std::string name;
};
struct VkaPage {
  int32_t number;
  std::string text;  // raw bytes; 0xFF is appended
  std::vector<VkaPicture> pictures;
  std::vector<VkaLink> links;
};
struct VkaDocument {
  std::string title;
  std::vector<VkaPage> pages;  // written in this order; the directory follows it
  int32_t pageCount = -1;      // -1: the number of pages
};

std::vector<uint8_t> BuildVka(const VkaDocument& doc);
