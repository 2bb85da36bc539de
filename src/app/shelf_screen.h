// The shelf screen: the covers of a shelf's magazines in a grid on the reader's 640x480
// screen, their names under them, and a search line over the text of every page. Drawn
// by the port (the magazines' own pictures appear only in their covers).
//
// Arrows or the pointer choose, Enter or a click opens (where the magazine was left, unless
// F2 opens it at its start); typing searches, Backspace takes a letter back, Esc clears the
// search and, with none, ends the shelf. Closing the window ends it too. A magazine whose
// run ended on a fault is marked damaged in its cell, and the fault's line is in the footer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shelf/resume.h"
#include "shelf/search_index.h"
#include "shelf/shelf.h"

class CoverCache;
class Machine;

struct ShelfChoice {
  int magazine = -1;  // index into the shelf's magazines; -1 = the shelf ends
  bool fromStart = false;
  bool atPage = false;  // a search result: open `document` at `page`
  std::string document;
  int32_t page = 0;
};

// What the shelf says of its magazines besides their covers and names.
struct ShelfNotes {
  std::map<std::string, ResumePlace> places;  // where each was left, by content hash
  // The magazines whose last run in this session ended on a fault, by index: the entry at
  // fault ("" when it was none).
  std::map<int, std::string> damaged;
  std::string message;  // the last fault's line, shown in the footer ("" = none)
};

class ShelfTexts {
 public:
  explicit ShelfTexts(std::string cacheFolder) : folder_(std::move(cacheFolder)) {}
  // The pages of a magazine: from the cache, else read from the magazine (and cached).
  const std::vector<MagazinePage>& Pages(const ShelfMagazine& m);

 private:
  std::string folder_;
  std::map<std::string, std::vector<MagazinePage>> pages_;
};

// Shows the shelf until a magazine is chosen or the shelf ends; `selected` is where the
// choice starts and is left on the magazine chosen.
ShelfChoice RunShelfScreen(Machine& pc, const ShelfScan& shelf, const std::string& title,
                           CoverCache& covers, ShelfTexts& texts, const ShelfNotes& notes,
                           int* selected, std::string* query);
