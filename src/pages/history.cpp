// Page navigation and the history of pages left through links and buttons.
#include <cstring>
#include <new>

#include "pages/docview.h"

void CDocView::NextPage() {
  // 64-bit so that the largest page number a document may hold cannot overflow.
  if (static_cast<int64_t>(CurrentPage()) + 1 <= PageCount()) {
    Open(documentName, CurrentPage() + 1, 0);
  }
}

void CDocView::PreviousPage() {
  if (static_cast<int64_t>(CurrentPage()) - 1 >= 1) Open(documentName, CurrentPage() - 1, 0);
}

void CDocView::Back() {
  char name[64];
  int32_t page = 0;
  if (PopHistory(name, &page)) Open(name, page, 0);
}

// The history is the reader's own doubly linked list of separately allocated entries; this
// file alone allocates and frees them.
void CDocView::PushHistory(const char* name, int32_t page) {
  HistoryEntry* entry = new (std::nothrow) HistoryEntry{};
  if (!entry) return;  // the page is simply not remembered
  size_t n = name ? strnlen(name, kNameLength) : 0;
  std::memcpy(entry->name, name, n);
  entry->name[n] = 0;
  entry->page = page;

  if (!historyNewest) {
    historyNewest = historyOldest = entry;
    historyCount = 1;
    return;
  }
  if (historyCount >= kHistoryLimit) {
    HistoryEntry* dropped = historyOldest;
    historyOldest = dropped->newer;
    historyOldest->older = nullptr;
    delete dropped;
  } else {
    ++historyCount;
  }
  entry->older = historyNewest;
  historyNewest->newer = entry;
  historyNewest = entry;
}

int CDocView::PopHistory(char* name64, int32_t* page) {
  if (!historyNewest) {
    if (name64) name64[0] = 0;
    if (page) *page = 0;
    return 0;
  }
  HistoryEntry* entry = historyNewest;
  if (name64) std::memcpy(name64, entry->name, sizeof entry->name);
  if (page) *page = entry->page;
  historyNewest = entry->older;
  if (historyNewest) {
    historyNewest->newer = nullptr;
  } else {
    historyOldest = nullptr;
  }
  delete entry;
  --historyCount;
  return 1;
}

// The DOS reader left the entries of the last run to the system; freeing them here changes
// nothing anyone can see.
void CDocView::FreeHistory() {
  while (historyNewest) {
    HistoryEntry* older = historyNewest->older;
    delete historyNewest;
    historyNewest = older;
  }
  historyOldest = nullptr;
  historyCount = 0;
}
