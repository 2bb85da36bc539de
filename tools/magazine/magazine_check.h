// Everything the reader will ask a magazine for, checked before a reader meets it.
//
// One line per problem: "ENTRY: what is wrong" or "DOC page N: what is wrong". A result
// with no line but warnings means the reader will find everything it asks for, and sound.
#pragma once

#include <string>
#include <vector>

#include "magazine/magazine_index.h"

std::vector<std::string> CheckMagazine(MagazineIndex& magazine);

// A line of CheckMagazine's that is a warning ("ENTRY: warning: what"): the reader copes,
// but the author most likely meant otherwise. Warnings do not make a magazine unsound.
inline constexpr char kWarning[] = "warning: ";
bool IsCheckWarning(const std::string& problem);

// The entries the main screen needs to show page `page` of `document` (the background, the
// first frame, the fonts, the document with that page, the page's pictures), judged by the
// reader's own tests: one line per problem, empty when the page can be drawn without the
// reader giving up.
std::vector<std::string> CheckPageEntries(MagazineIndex& magazine, const std::string& document,
                                          int page);
