/*
 * Turns one page of a document into pixels and a link table. Open loads the document when the name
 * changes, then redraws the title, page number and page body. The body is found through the page
 * directory, and ReadPageRecord hands its text, pictures and links to callbacks here. Fonts and
 * documents come from the resource cache by name, so LoadFonts must run before the first Open.
 */
#include "pages/docview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/byte_reader.h"
#include "pages/page_record.h"
#include "resource/resource.h"

const char* const kFontEntries[6] = {"font1.vkf", "font1.vks", "font2.vkf",
                                     "font2.vks", "font3.vkf", "font3.vks"};

namespace {

// Copies at most `limit` characters of `from` and terminates.
void CopyName(char* to, size_t limit, const char* from) {
  size_t n = from ? strnlen(from, limit) : 0;
  std::memcpy(to, from, n);
  to[n] = 0;
}

}  // namespace

CDocView::CDocView() {
  ClearLinks();
}

CDocView::~CDocView() {
  FreeHistory();
}

int CDocView::LoadFonts(CResource& res) {
  resources = &res;
  Font* fonts[3] = {&font1, &font2, &font3};
  for (int i = 0; i < 3; ++i) {
    fonts[i]->glyphs = res.Load(kFontEntries[2 * i], &fonts[i]->glyphBytes);
    fonts[i]->widths = res.Load(kFontEntries[2 * i + 1], &fonts[i]->widthBytes);
    if (!fonts[i]->glyphs) fonts[i]->glyphBytes = 0;
    if (!fonts[i]->widths) fonts[i]->widthBytes = 0;
  }
  currentFont = font1;
  return 1;
}

void CDocView::ReleaseFonts() {
  // Load never hands out null, so a font without glyphs was never loaded (or is released).
  if (!resources || !font1.glyphs) return;
  for (const char* entry : kFontEntries) resources->Release(entry);
  // The cache may free the data now; nothing must draw with it afterwards.
  font1 = font2 = font3 = currentFont = Font{};
}

// Read from the document on each call. A document too short to hold the count gives 0; the stored
// value is signed and not range-checked.
int32_t CDocView::PageCount() const {
  if (!document) return 0;
  ByteReader rd(document, documentSize);
  rd.Seek(4);
  const int32_t count = rd.I32();
  return rd.ok() ? count : 0;
}

void CDocView::Open(const char* name, int32_t page, int remember) {
  // The page being left is recorded, so this must run before documentName and currentPage change.
  if (remember == 1) PushHistory(documentName, currentPage);

  char wanted[sizeof documentName];
  // NextPage and PreviousPage pass documentName itself as the name, so it is copied before
  // anything is overwritten.
  CopyName(wanted, sizeof wanted - 1, name);
  // DOS: case counts here although the cache ignores it, so a name differing only in case
  // is released and loaded again.
  if (std::strcmp(wanted, documentName) != 0 || !document) {
    // Release needs the old name, which is why documentName is updated only after this block.
    if (document && resources) resources->Release(documentName);
    document = nullptr;
    documentSize = 0;
    if (resources) document = resources->Load(wanted, &documentSize);
    if (!document) documentSize = 0;

    ByteReader rd(document, documentSize);
    rd.Seek(kDocumentTitleOffset);
    // At most 80 of title's 81 bytes are filled, leaving room for the terminator; a 50-byte
    // document gives 42.
    size_t n = std::min<size_t>(rd.remaining(), kDocumentTitleBytes);
    rd.Bytes(title, n);
    title[n] = 0;
    title[strnlen(title, n)] = 0;
  }
  std::memcpy(documentName, wanted, sizeof documentName);
  currentPage = page;

  DrawTitle();
  DrawPageNumber();
  LayOutPage();
}

void CDocView::Reload() {
  if (!document || !resources) return;
  resources->Release(documentName);
  // With document null, Open takes its loading path and does not release the entry a second time.
  document = nullptr;
  char name[sizeof documentName];
  std::memcpy(name, documentName, sizeof name);
  Open(name, currentPage, 0);
  // If page 9 was shown and 7 pages remain, this moves to page 7; the name matches by now, so Open
  // only redraws.
  if (PageCount() > 0 && currentPage > PageCount()) Open(name, PageCount(), 0);
}

void CDocView::DrawTitle() {
  titleCanvas.Clear();
  DrawString(titleCanvas.data(), titleCanvas.width(), font1, Title());
}

void CDocView::DrawPageNumber() {
  pageNumberCanvas.Clear();
  char text[32];  // "-2147483648/-2147483648" fits
  std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(CurrentPage()),
                static_cast<int>(PageCount()));
  DrawString(pageNumberCanvas.data(), pageNumberCanvas.width(), font1, text);
}

void CDocView::ClearLinks() {
  std::memset(links, 0, sizeof links);
}

void CDocView::LayOutPage() {
  pageCanvas.Clear();
  ClearLinks();

  ByteReader rd(document, documentSize);
  rd.Seek(kDocumentPageCountOffset);
  const int32_t pageCount = rd.I32();
  rd.Seek(kDocumentDirectoryOffset);
  bool found = false;
  uint32_t recordOffset = 0;
  // The first entry with a matching number wins, so pages need not be stored in order. Has stops a
  // count larger than the entry can hold; directory entry 2 starts at 88 + 2 * 8 = 104.
  for (int32_t i = 0; i < pageCount && rd.Has(kDocumentDirectoryEntryBytes); ++i) {
    const int32_t number = rd.I32();
    const uint32_t offset = rd.U32();
    if (number == currentPage) {
      found = true;
      recordOffset = offset;
      break;
    }
  }
  if (!found || !rd.ok()) return;

  // The record's faults need no word here: what it holds up to the first one is shown.
  int linkIndex = 0;
  PageRecordFields fields;
  // ReadPageRecord reports the text first, so pictures are drawn over it, and later pictures over
  // earlier ones.
  fields.text = [this](uint32_t textOffset) { LayOutText(textOffset); };
  fields.picture = [this](const PagePicture& p) {
    char name[kNameFieldBytes];
    std::memcpy(name, p.name, kNameFieldBytes);
    name[kNameLength] = 0;
    PlacePicture(name, p.x, p.y, p.transparent);
  };
  fields.link = [this, &linkIndex](const PageLink& stored) {
    const int i = linkIndex++;
    if (i >= kLinkCount) return;
    LinkRecord link;
    link.left = stored.left;
    link.right = stored.right;
    link.page = stored.page;
    std::memcpy(link.name, stored.name, kNameFieldBytes);
    link.name[kNameLength] = 0;
    // DOS: screen rows are 40 below the document's, wrapping as 32-bit arithmetic does.
    link.top = static_cast<int32_t>(static_cast<uint32_t>(stored.top) + kLinkRowOffset);
    link.bottom = static_cast<int32_t>(static_cast<uint32_t>(stored.bottom) + kLinkRowOffset);
    links[i] = link;
  };
  ReadPageRecord(document, documentSize, recordOffset, fields);
}

// Lines do not wrap: only kTextBreak returns the pen to column 50, taking the row from 5 to 18,
// then 31. A font code sets the currentFont member, which is not reset here, so the choice carries
// over to later pages.
void CDocView::LayOutText(uint32_t textOffset) {
  ByteReader text(document, documentSize);
  if (!text.Seek(textOffset)) return;
  uint8_t* canvas = pageCanvas.data();
  const int width = pageCanvas.width();
  int64_t x = kPenStartX;
  int64_t row = kPenStartRow;
  // The text ends at 0xFF, or at the entry's end when its terminator is missing.
  while (text.Has(1)) {
    const uint8_t code = text.U8();
    switch (code) {
      case kTextEnd:
        return;
      case kTextFont1:
        currentFont = font1;
        break;
      case kTextFont2:
        currentFont = font2;
        break;
      case kTextFont3:
        currentFont = font3;
        break;
      case kTextNothing:
        break;
      case kTextBreak:
        x = kPenStartX;
        row += kLineHeight;
        break;
      default:
        x += DrawGlyph(canvas, width, currentFont, x, row, GlyphIndex(code));
        break;
    }
  }
}

void CDocView::PlacePicture(const char* pictureName, int32_t x, int32_t y, int32_t transparent) {
  if (!resources) return;
  uint32_t size = 0;
  const uint8_t* picture = resources->Load(pictureName, &size);
  if (BtmFits(picture, size)) {
    const int64_t w = BtmWidth(picture);
    const int64_t h = BtmHeight(picture);
    const int64_t canvasWidth = pageCanvas.width();
    const int64_t canvasHeight = pageCanvas.height();
    const int64_t top = static_cast<int64_t>(y) - kPictureRowOffset;
    const int64_t left = x;
    // Clipping uses 64 bits because x and y are unchecked document values whose negation or
    // difference could overflow 32. With x = -10 and w = 100, columns 10 to 99 are copied; with y
    // = 20, top is -15 and copying starts at row 15.
    const int64_t fromColumn = std::max<int64_t>(0, -left);
    const int64_t toColumn = std::min<int64_t>(w, canvasWidth - left);
    const int64_t fromRow = std::max<int64_t>(0, -top);
    const int64_t toRow = std::min<int64_t>(h, canvasHeight - top);
    const uint16_t* source = BtmPixels(picture);
    uint16_t* canvas = pageCanvas.pixels();
    for (int64_t r = fromRow; r < toRow && fromColumn < toColumn; ++r) {
      const uint16_t* from = source + r * w + fromColumn;
      uint16_t* to = canvas + (top + r) * canvasWidth + left + fromColumn;
      const int64_t n = toColumn - fromColumn;
      if (transparent == 0) {
        std::memcpy(to, from, static_cast<size_t>(n) * 2);
      } else {
        for (int64_t i = 0; i < n; ++i) {
          if (from[i] != 0) to[i] = from[i];
        }
      }
    }
  }
  // Runs for a skipped picture too, to match the Load above.
  resources->Release(pictureName);
}
