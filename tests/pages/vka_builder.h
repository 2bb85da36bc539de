// Builders of small magazine files for tests: .vka documents, fonts and BTM pictures, laid
// out byte for byte as the reader expects them.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vka {

struct Picture {
  std::string name;
  int32_t x = 0;
  int32_t y = 0;
  int32_t transparent = 0;
};

struct Link {
  int32_t left = 0, top = 0, right = 0, bottom = 0, page = 0;
  std::string name;  // up to 13 bytes are written; 13 leaves no terminator
};

struct Page {
  int32_t number = 1;
  std::string text;  // the stream without its end byte; Build appends 0xFF
  std::vector<Picture> pictures;
  std::vector<Link> links;
};

struct Document {
  std::string title;                 // up to 80 bytes; 80 leaves no terminator
  std::optional<int32_t> pageCount;  // default: the number of pages
  std::vector<Page> pages;           // in directory order
};

// Where Build put things, for tests that damage a document on purpose.
struct Layout {
  std::vector<uint32_t> directoryEntry;  // offset of each page's directory entry
  std::vector<uint32_t> record;          // offset of each page's record
  std::vector<uint32_t> text;            // offset of each page's text stream
};

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutField(std::vector<uint8_t>& out, const std::string& s, size_t field) {
  for (size_t i = 0; i < field; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

inline std::vector<uint8_t> Build(const Document& doc, Layout* layout = nullptr) {
  Layout where;
  std::vector<uint8_t> out;
  Put32(out, 0x414B5600);  // not read by the reader
  Put32(out, static_cast<uint32_t>(doc.pageCount.value_or(static_cast<int32_t>(doc.pages.size()))));
  PutField(out, doc.title, 80);
  for (const Page& page : doc.pages) {
    where.directoryEntry.push_back(static_cast<uint32_t>(out.size()));
    Put32(out, static_cast<uint32_t>(page.number));
    Put32(out, 0);  // patched below
  }
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    const Page& page = doc.pages[i];
    const uint32_t record = static_cast<uint32_t>(out.size());
    where.record.push_back(record);
    Set32(out, where.directoryEntry[i] + 4, record);
    Put32(out, 0);  // text offset, patched below
    for (const Picture& p : page.pictures) {
      PutField(out, p.name, 13);
      Put32(out, static_cast<uint32_t>(p.x));
      Put32(out, static_cast<uint32_t>(p.y));
      Put32(out, static_cast<uint32_t>(p.transparent));
    }
    Put32(out, 0xFFFFFFFF);
    for (const Link& l : page.links) {
      for (int32_t v : {l.left, l.top, l.right, l.bottom, l.page})
        Put32(out, static_cast<uint32_t>(v));
      PutField(out, l.name, 13);
    }
    Put32(out, 0xFFFFFFFF);
    const uint32_t text = static_cast<uint32_t>(out.size());
    where.text.push_back(text);
    Set32(out, record, text);
    for (char c : page.text) out.push_back(static_cast<uint8_t>(c));
    out.push_back(0xFF);
  }
  if (layout) *layout = where;
  return out;
}

// A BTM picture from its pixels (row by row).
inline std::vector<uint8_t> Btm(uint16_t width, uint16_t height,
                                const std::vector<uint16_t>& pixels) {
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(width));
  out.push_back(static_cast<uint8_t>(width >> 8));
  out.push_back(static_cast<uint8_t>(height));
  out.push_back(static_cast<uint8_t>(height >> 8));
  for (uint16_t p : pixels) {
    out.push_back(static_cast<uint8_t>(p));
    out.push_back(static_cast<uint8_t>(p >> 8));
  }
  return out;
}

// A glyph sheet of `glyphs` cells whose pixel (row, column) of glyph g is pixel(g, row, column).
template <typename PixelFn>
std::vector<uint8_t> GlyphSheet(int glyphs, PixelFn pixel) {
  std::vector<uint8_t> out;
  for (int g = 0; g < glyphs; ++g) {
    for (int r = 0; r < 13; ++r) {
      for (int c = 0; c < 10; ++c) {
        const uint16_t p = pixel(g, r, c);
        out.push_back(static_cast<uint8_t>(p));
        out.push_back(static_cast<uint8_t>(p >> 8));
      }
    }
  }
  return out;
}

}  // namespace vka
