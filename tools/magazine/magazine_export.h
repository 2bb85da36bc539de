// The static HTML edition of a magazine: every page of every document a reader can reach,
// as a picture of the main screen with its links as an image map, and its text as text.
//
// Files: index.html; DOC-N.html and DOC-N.png for page N of DOC ("mainmenu-1.html"); the
// songs the pages play under songs/. Only documents that parse are exported, and of them
// only pages whose pictures exist: run `check` first for the reasons.
//
// Failure modes: false with `error` set when a file cannot be written or a page cannot be
// rendered; what was written stays.
#pragma once

#include <cstdio>
#include <string>

#include "magazine/magazine_index.h"

bool ExportMagazine(MagazineIndex& magazine, const std::string& outDir, std::FILE* progress,
                    std::string* error);

// "mainmenu.vka", 3 -> "mainmenu-3" (lower case, the extension dropped).
std::string PageFileBase(const std::string& document, int page);

// The text of every page of every reachable document, in reading order, as UTF-8.
std::string MagazineText(MagazineIndex& magazine);
