/*
 * Builds one page record in memory and runs ReadPageRecord over it, whole and cut off at chosen
 * bytes. The callbacks collect each text offset, picture and link in a Read, next to the fault
 * returned. The whole record checks that values arrive as stored; the cut ones check which fault
 * is named and that items before it were already handed on. The size constants must follow the
 * layout built by Record.
 */
#include "pages/page_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Stores the lowest byte first; going through unsigned makes -1 four 0xFF bytes.
void PutI32(std::vector<uint8_t>* out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Pads short names with zeros and leaves a full field unterminated. strlen stops at the first zero
// byte, so the "xyz" after one is never copied.
void PutName(std::vector<uint8_t>* out, const char* name) {
  char field[kNameFieldBytes] = {};
  std::memcpy(field, name, std::min(std::strlen(name), sizeof field));
  out->insert(out->end(), field, field + sizeof field);
}

// 8 bytes before the record, then: text offset 77, two pictures, the end, two links, the end.
// The second picture's name fills its whole field; the first link's name has bytes after its
// NUL, which are kept as stored.
std::vector<uint8_t> Record() {
  std::vector<uint8_t> r(8, 0xEE);
  PutI32(&r, 77);
  PutName(&r, "a.btm");
  PutI32(&r, 10), PutI32(&r, 60), PutI32(&r, 0);
  PutName(&r, "thirteenchars");
  PutI32(&r, -7), PutI32(&r, 20), PutI32(&r, 1);
  PutI32(&r, -1);
  PutI32(&r, 1), PutI32(&r, 2), PutI32(&r, 3), PutI32(&r, 4), PutI32(&r, 5);
  PutName(&r, "doc.vka\0xyz");
  // Five from the end is index 8 of the 13-byte name, just behind the zero at index 7.
  r[r.size() - 5] = 'Q';  // after the NUL
  PutI32(&r, 100), PutI32(&r, -40), PutI32(&r, 300), PutI32(&r, 2000000000), PutI32(&r, 0);
  PutName(&r, "song.xm");
  PutI32(&r, -1);
  return r;
}

// These come to 8, 12 and 66; the two links and their end marker bring the record to byte 136.
constexpr size_t kStart = 8, kPictures = kStart + 4, kLinks = kPictures + 2 * 25 + 4;

struct Read {
  PageRecordFault fault;
  int texts = 0;
  std::vector<PagePicture> pictures;
  std::vector<PageLink> links;
};

// Only the size passed on shrinks; the buffer stays whole, so reading past the cut would show up
// as extra items.
Read ReadCut(size_t size, uint32_t offset = kStart) {
  const std::vector<uint8_t> bytes = Record();
  Read read;
  PageRecordFields fields;
  fields.text = [&](uint32_t textOffset) {
    ++read.texts;
    EXPECT_EQ(textOffset, 77u);
  };
  fields.picture = [&](const PagePicture& p) { read.pictures.push_back(p); };
  fields.link = [&](const PageLink& l) { read.links.push_back(l); };
  read.fault = ReadPageRecord(bytes.data(), std::min(size, bytes.size()), offset, fields);
  return read;
}

TEST(PageRecord, AWholeRecordIsHandedOnAsStored) {
  Read r = ReadCut(SIZE_MAX);
  EXPECT_EQ(r.fault, PageRecordFault::None);
  EXPECT_EQ(r.texts, 1);
  ASSERT_EQ(r.pictures.size(), 2u);
  EXPECT_STREQ(r.pictures[0].name, "a.btm");
  EXPECT_EQ(r.pictures[0].y, 60);
  EXPECT_EQ(std::string(r.pictures[1].name, kNameFieldBytes), "thirteenchars");
  EXPECT_EQ(r.pictures[1].x, -7);
  EXPECT_EQ(r.pictures[1].transparent, 1);
  ASSERT_EQ(r.links.size(), 2u);
  EXPECT_STREQ(r.links[0].name, "doc.vka");
  EXPECT_EQ(r.links[0].name[kNameFieldBytes - 5], 'Q');
  // Rows as stored: the reader's 40-row shift is its own.
  EXPECT_EQ(r.links[1].top, -40);
  EXPECT_EQ(r.links[1].bottom, 2000000000);
  EXPECT_EQ(r.links[1].page, 0);
}

struct CutCase {
  const char* name;
  size_t size;
  uint32_t offset;
  PageRecordFault fault;
  int texts;
  size_t pictures, links;
};

class PageRecordCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(PageRecordCut, StopsAtTheFirstFaultKeepingWhatCameBefore) {
  const CutCase& c = GetParam();
  Read r = ReadCut(c.size, c.offset);
  EXPECT_EQ(r.fault, c.fault);
  EXPECT_EQ(r.texts, c.texts);
  EXPECT_EQ(r.pictures.size(), c.pictures);
  EXPECT_EQ(r.links.size(), c.links);
}

// Fewer than four bytes where an entry or end marker should start means an unended list; four or
// more that are not the marker begin an entry, which may be cut short. So size 66 gives
// LinksUnended and 70 gives LinkCutShort.
INSTANTIATE_TEST_SUITE_P(
    Cuts, PageRecordCut,
    ::testing::Values(
        CutCase{"offset_past_the_end", SIZE_MAX, 100000, PageRecordFault::RecordOutside, 0, 0, 0},
        CutCase{"offset_at_the_end", kStart, kStart, PageRecordFault::RecordCutShort, 0, 0, 0},
        CutCase{"text_offset_cut", kStart + 3, kStart, PageRecordFault::RecordCutShort, 0, 0, 0},
        CutCase{"no_picture_list", kPictures, kStart, PageRecordFault::PicturesUnended, 1, 0, 0},
        CutCase{"picture_list_end_cut", kPictures + 50 + 3, kStart,
                PageRecordFault::PicturesUnended, 1, 2, 0},
        CutCase{"second_picture_cut", kPictures + 25 + 24, kStart, PageRecordFault::PictureCutShort,
                1, 1, 0},
        CutCase{"no_link_list", kLinks, kStart, PageRecordFault::LinksUnended, 1, 2, 0},
        CutCase{"first_link_cut", kLinks + 4, kStart, PageRecordFault::LinkCutShort, 1, 2, 0},
        CutCase{"link_list_end_missing", kLinks + 66, kStart, PageRecordFault::LinksUnended, 1, 2,
                2}),
    [](const ::testing::TestParamInfo<CutCase>& row) { return std::string(row.param.name); });

}  // namespace
