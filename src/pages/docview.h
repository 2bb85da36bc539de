// CDocView: one page of one .vka document, laid out into three pictures the shell shows as
// colour-keyed sprites (PageCanvas 640 x 320 at (0, 80), TitleCanvas 400 x 14 at (30, 410),
// PageNumberCanvas 50 x 14 at (588, 410)), the link table of that page, the three fonts and
// the history of pages left through links and buttons.
//
// Failure modes: documents and page pictures that exist nowhere end the run inside
// CResource::Load. Everything read from a document is checked against the entry's true
// length; what does not fit is not used:
// - a page number not in the directory shows an empty page (title and page number drawn,
//   PageCanvas cleared, links cleared);
// - an offset outside the entry ends what it leads to (no text, no further pictures or links);
// - links past the 40th are ignored;
// - text and pictures are clipped to PageCanvas; a picture whose entry is shorter than its
//   header claims is skipped;
// - a title without a NUL within its 80 bytes is drawn up to 80 bytes.
// A history entry that cannot be allocated is not remembered.
#pragma once

#include <cstdint>

#include "base/names.h"
#include "pages/font.h"
#include "video/btm.h"

class CResource;

struct LinkRecord {
  int32_t left, top, right, bottom, page;
  char name[kNameFieldBytes];
};

struct HistoryEntry {
  char name[kNameFieldBytes];
  int32_t page;
  HistoryEntry* newer;
  HistoryEntry* older;
};

constexpr int kLinkCount = 40;

// A document's header: 4 bytes of its own, the page count (signed 32-bit) at byte 4, the
// title field at byte 8, then the page directory from byte 88, 8 bytes a page (its number,
// the offset of its record).
constexpr uint32_t kDocumentPageCountOffset = 4;
constexpr uint32_t kDocumentTitleOffset = 8;
constexpr uint32_t kDocumentTitleBytes = 80;
constexpr uint32_t kDocumentDirectoryOffset = 88;
constexpr uint32_t kDocumentDirectoryEntryBytes = 8;

// The page layout: the three pictures' sizes, where the pen starts each page, how far a
// line break moves it, and the row shifts of stored placements.
constexpr int kPageCanvasWidth = 640, kPageCanvasHeight = 320;
constexpr int kTitleCanvasWidth = 400, kTitleCanvasHeight = 14;
constexpr int kPageNumberCanvasWidth = 50, kPageNumberCanvasHeight = 14;
constexpr int kPenStartX = 50;
constexpr int kPenStartRow = 5;
constexpr int kLineHeight = kGlyphHeight;
// The page picture's top row on the screen.
constexpr int32_t kPageTop = 80;
// A stored link's rows are screen rows less 40; a picture placement's y is its top row on
// the page picture plus 35.
constexpr int32_t kLinkRowOffset = 40;
constexpr int32_t kPictureRowOffset = 35;

// Bytes of a page's text stream with a meaning of their own; every other byte is a glyph.
constexpr uint8_t kTextFont1 = 0x02;
constexpr uint8_t kTextFont2 = 0x03;
constexpr uint8_t kTextFont3 = 0x04;
constexpr uint8_t kTextNothing = 0x05;  // DOS: read and skipped, drawing nothing
constexpr uint8_t kTextBreak = 0x0D;
constexpr uint8_t kTextEnd = 0xFF;
// The fonts' entries in the order LoadFonts loads them: glyph sheet, then width table,
// for font1 to font3.
extern const char* const kFontEntries[6];
constexpr int kHistoryLimit = 100;

class CDocView {
 public:
  CDocView();
  ~CDocView();
  CDocView(const CDocView&) = delete;
  CDocView& operator=(const CDocView&) = delete;

  // Loads font1..3 (.vkf then .vks each) through `res` and keeps `res` for documents.
  int LoadFonts(CResource& res);
  void ReleaseFonts();

  void Open(const char* name, int32_t page, int remember);
  // The port's, for the preview: the document shown read again from the magazine, on the
  // same page (its last, should it have fewer now), the history kept.
  void Reload();
  void DrawTitle();
  void DrawPageNumber();

  void NextPage();
  void PreviousPage();
  void Back();
  void PushHistory(const char* name, int32_t page);
  // Takes the newest entry off into `name64` (64 bytes) and `page`; 0 when there was none.
  int PopHistory(char* name64, int32_t* page);

  int32_t CurrentPage() const { return currentPage; }
  int32_t PageCount() const;
  // The loaded document's title (at most 80 characters), or null before the first Open.
  const char* Title() const { return document ? title : nullptr; }
  const char* DocumentName() const { return documentName; }
  const LinkRecord* Links() const { return links; }  // kLinkCount records
  uint8_t* PageCanvas() { return pageCanvas.data(); }
  uint8_t* TitleCanvas() { return titleCanvas.data(); }
  uint8_t* PageNumberCanvas() { return pageNumberCanvas.data(); }
  int32_t HistoryCount() const { return historyCount; }
  const HistoryEntry* HistoryNewest() const { return historyNewest; }
  const HistoryEntry* HistoryOldest() const { return historyOldest; }

 private:
  void LayOutPage();
  void LayOutText(uint32_t textOffset);
  void PlacePicture(const char* pictureName, int32_t x, int32_t y, int32_t transparent);
  void ClearLinks();
  void FreeHistory();

  LinkRecord links[kLinkCount];
  BtmPicture pageCanvas{kPageCanvasWidth, kPageCanvasHeight};
  BtmPicture titleCanvas{kTitleCanvasWidth, kTitleCanvasHeight};
  BtmPicture pageNumberCanvas{kPageNumberCanvasWidth, kPageNumberCanvasHeight};
  int32_t currentPage = 0;
  char documentName[64] = {};
  const uint8_t* document = nullptr;
  CResource* resources = nullptr;
  Font font1, font2, font3, currentFont;
  HistoryEntry* historyNewest = nullptr;
  HistoryEntry* historyOldest = nullptr;
  int32_t historyCount = 0;

  // Kept so that nothing is read past the document's end, and the title with its terminator.
  uint32_t documentSize = 0;
  char title[81] = {};
};
