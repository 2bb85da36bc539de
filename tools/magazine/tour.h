// A walk-through of a magazine as a headless script: the intro, then every document and
// every page in the reader's order (the order of MagazineIndex::Reachable), each reached the
// way a reader would reach it (its button, or the links that lead there, the pointer resting
// on each link before the click), each song a page links to played for a while, and the way
// out through the end picture. Pages are shown with the pointer parked in the bottom-right
// corner, away from the page.
#pragma once

#include <string>

#include "magazine/magazine_index.h"

struct TourOptions {
  double secondsPerPage = 3;  // also how long each song a page links to plays
  bool intro = true;
  int fps = 60;
};

struct TourPlan {
  std::string script;  // the script's text, comments included
  int pagesShown = 0;  // pages of documents that parsed
  int songsPlayed = 0;
};

// False with `error` set when the magazine has no main menu to start from.
bool PlanTour(MagazineIndex& index, const TourOptions& options, TourPlan* plan, std::string* error);

// A comment line of a script ("# TEXT\n"), inert whatever TEXT holds: a line end or another
// control code in a name becomes "\xNN", so no name can start a line of its own.
std::string ScriptComment(const std::string& text);
