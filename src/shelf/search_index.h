// The text of every page of a magazine, and the search over it that the shelf screen and
// the web shelf share.
//
// A magazine's text file ("text.tsv") holds one page a line: document, tab, page number,
// tab, the page's text in UTF-8 with each line break written "\n" and each backslash "\\".
// The web shelf publishes the same file beside each magazine and an index of words over
// all of them; the reader keeps it in its cache under the magazine's hash.
//
// Words are what search compares: runs of letters and digits, A-Z folded to a-z, every
// other code point above 127 a letter as it is; a query matches a page when each of its
// words begins some word of the page.
//
// Failure modes: a text file line that does not parse is skipped; entries that cannot be
// read give no pages; at most kTextFileLimit bytes of a text file are read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MagazinePage {
  std::string document;  // "mainmenu.vka"
  int32_t page = 0;
  std::string text;  // UTF-8, lines separated by '\n'
};

constexpr size_t kTextFileLimit = 64u << 20;

// Every page of every document of the magazine in `folder`: the main menu's first, then the
// other documents by name.
std::vector<MagazinePage> ReadMagazinePages(const std::string& folder);

std::string FormatTextFile(const std::vector<MagazinePage>& pages);
std::vector<MagazinePage> ParseTextFile(const std::string& text);

std::vector<std::string> SearchWords(const std::string& utf8);

struct PageHit {
  size_t page;          // index into the pages searched
  std::string context;  // the words around the first match, on one line
};
// The pages matching every word of `query` (none for a query with no words), in order.
std::vector<PageHit> SearchPages(const std::vector<MagazinePage>& pages, const std::string& query,
                                 size_t maxHits);
