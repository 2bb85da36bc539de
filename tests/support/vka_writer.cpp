/*
 * Lays out a document in one pass: magic number, page count, title, page directory, then a block
 * for each page. Offsets are not known when their fields are reached, so zeros are written first
 * and Set32 fills them in later. All offsets count from the start of the output.
 */
#include "vka_writer.h"

#include <cstring>

namespace {
void Put32(std::vector<uint8_t>& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
void PutName(std::vector<uint8_t>& out, const std::string& name, size_t field) {
  // Pads short names with zeros and cuts long ones; a name that fills the field gets no
  // terminating zero.
  for (size_t i = 0; i < field; ++i) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}
void Set32(std::vector<uint8_t>& out, size_t at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
}  // namespace

std::vector<uint8_t> BuildVka(const VkaDocument& doc) {
  std::vector<uint8_t> out;
  Put32(out, 0x414B56);  // not read by the reader
  // A count of 0 or more is written as given, even if it differs from the pages present.
  Put32(out, doc.pageCount >= 0 ? doc.pageCount : static_cast<int32_t>(doc.pages.size()));
  PutName(out, doc.title, 80);
  size_t directory = out.size();
  for (const VkaPage& p : doc.pages) {
    Put32(out, p.number);
    Put32(out, 0);
  }
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    const VkaPage& p = doc.pages[i];
    // With two pages the directory starts at 88 and ends at 104, so the first page's offset, 104,
    // goes to byte 92.
    Set32(out, directory + 8 * i + 4, static_cast<int32_t>(out.size()));
    size_t textOffsetAt = out.size();
    Put32(out, 0);
    for (const VkaPicture& pic : p.pictures) {
      PutName(out, pic.name, 13);
      Put32(out, pic.x);
      Put32(out, pic.y);
      Put32(out, pic.transparent);
    }
    // The end mark is written for an empty list too.
    Put32(out, -1);
    for (const VkaLink& l : p.links) {
      Put32(out, l.left);
      Put32(out, l.top);
      Put32(out, l.right);
      Put32(out, l.bottom);
      Put32(out, l.page);
      PutName(out, l.name, 13);
    }
    Put32(out, -1);
    Set32(out, textOffsetAt, static_cast<int32_t>(out.size()));
    out.insert(out.end(), p.text.begin(), p.text.end());
    out.push_back(0xFF);
  }
  return out;
}
