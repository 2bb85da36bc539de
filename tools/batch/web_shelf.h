// vkmag-tool shelf SHELF OUT: a web shelf. OUT/index.html shows every magazine's cover and
// name, linking to its static edition (OUT/m/HASH/index.html) and its live edition
// (OUT/m/HASH/live/), and searches the text of every page in the page itself, from an
// index of static files (no server code: any static web server serves OUT as it is).
//
//   OUT/shelf.json         the magazines: name, hash, path on the shelf, their pages
//   OUT/search/K.json      for each word beginning with K (a-z, 0-9, or "_" for the
//                          rest): the pages that hold it, as (magazine, page) pairs
//   OUT/m/HASH/            the magazine's editions, its cover.png and text.tsv (the page
//                          text the search shows in context; shelf/search_index.h)
//
// Each magazine is made once: a folder OUT/m/HASH that is complete is kept as it is, so a
// shelf that grew is made again only for its new magazines (and those that changed, which
// have a new hash); the folders of magazines no longer on the shelf are removed. The
// magazines are made in parallel, one process per edition and cover (-j N).
//
// Failure modes: a magazine whose edition or cover fails is left out of the shelf (and
// named in the table at the end, status 1); the rest is written.
#pragma once

#include <string>
#include <vector>

#include "shelf/search_index.h"
#include "shelf/shelf.h"

struct WebShelfMagazine {
  ShelfMagazine magazine;
  std::vector<MagazinePage> pages;
};

struct WebShelfIndex {
  std::string shelfJson;
  std::vector<std::pair<std::string, std::string>> shards;  // "a", its JSON
};

// The index of the magazines given (their pages in the order given).
WebShelfIndex BuildWebShelfIndex(const std::vector<WebShelfMagazine>& magazines);

// The shard a word's postings go into.
std::string ShardOf(const std::string& word);

// The index page: the covers in HTML, the search in its script.
std::string WebShelfPage(const std::string& title, const std::vector<WebShelfMagazine>& magazines);
