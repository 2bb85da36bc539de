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
  BtmPicture pageCanvas{640, 320};
  BtmPicture titleCanvas{400, 14};
  BtmPicture pageNumberCanvas{50, 14};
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
