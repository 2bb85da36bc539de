/*
 * Follows each directory entry to its page record, and that record's first field to the text
 * stream, which is decoded byte by byte into a string.
 */
#include "pages/page_text.h"

#include "base/byte_reader.h"
#include "pages/docview.h"

namespace {

// Pages no document of a real magazine comes near; a damaged count is not walked further.
constexpr int32_t kPagesRead = 10000;

// A stream that ends without kTextEnd still gives the text read up to there.
std::string TextAt(const uint8_t* document, uint32_t size, uint32_t textOffset) {
  std::string out;
  ByteReader text(document, size);
  if (!text.Seek(textOffset)) return out;
  while (text.Has(1)) {
    const uint8_t code = text.U8();
    switch (code) {
      case kTextEnd:
        return out;
      case kTextFont1:
      case kTextFont2:
      case kTextFont3:
      case kTextNothing:
        break;
      case kTextBreak:
        out += '\n';
        break;
      default:
        out += static_cast<char>(code);
        break;
    }
  }
  return out;
}

}  // namespace

std::vector<PageText> DocumentPageTexts(const uint8_t* document, uint32_t size) {
  std::vector<PageText> pages;
  ByteReader rd(document, size);
  rd.Seek(kDocumentPageCountOffset);
  const int32_t pageCount = rd.I32();
  if (!rd.ok() || pageCount <= 0) return pages;
  rd.Seek(kDocumentDirectoryOffset);
  // Ends at the stored count, the cap, or too few bytes for another entry, whichever comes first.
  for (int32_t i = 0; i < pageCount && i < kPagesRead && rd.Has(kDocumentDirectoryEntryBytes);
       ++i) {
    PageText page;
    page.page = rd.I32();
    const uint32_t recordOffset = rd.U32();
    // A separate reader, so rd keeps its place in the directory.
    ByteReader record(document, size);
    if (record.Seek(recordOffset)) {
      const uint32_t textOffset = record.U32();
      if (record.ok()) page.text = TextAt(document, size, textOffset);
    }
    // Added even when the record could not be read, with its number and empty text.
    pages.push_back(std::move(page));
  }
  return pages;
}
