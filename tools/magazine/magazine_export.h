// The static HTML edition of a magazine: every page of every document a reader can reach,
// as a picture of the main screen with its links as an image map, and its text as text.
//
// Files: index.html; DOC-N.html and DOC-N.png for page N of DOC ("mainmenu-1.html"; a
// document whose safe name another already has gets "_2", "_3" ...); the songs the pages
// play under songs/, each only when it is an archive entry or a regular file inside the
// magazine's folder and the sound kit can play it. Every link is percent-encoded. Only
// documents that parse are exported: run `check` first for the reasons.
//
// Every file is written through files/output_file.h: a link in OUTDIR is replaced, never
// followed, and a link standing for songs/ is refused.
//
// Failure modes: false with `error` set when a file cannot be written or a page cannot be
// rendered (a damaged picture the main screen needs); the files written before stay.
#pragma once

#include <cstdio>
#include <string>

#include "magazine/magazine_index.h"

// `livePage`, when not empty, is the live edition's page relative to OUTDIR
// ("live/index.html"): every page links to it at the same place.
bool ExportMagazine(MagazineIndex& magazine, const std::string& outDir, std::FILE* progress,
                    std::string* error, const std::string& livePage = "");

// "mainmenu.vka", 3 -> "mainmenu-3" (lower case, the extension dropped, every character
// but letters, digits, '_' and '-' made '_'), before names are made unique.
std::string PageFileBase(const std::string& document, int page);

// The text of every page of every reachable document, in reading order, as UTF-8.
std::string MagazineText(MagazineIndex& magazine);
