// A shelf: a folder holding magazines (folders with vk_nerol.dat or data/) at any depth.
// Each magazine is known by the fingerprint of its content, so a copy moved or renamed is
// the same magazine to the cover cache, the reading places and the search index.
//
// Failure modes: folders that cannot be read are skipped (and counted); links to folders
// are not followed, so a link loop cannot make the walk endless; a magazine whose files
// cannot be read gets an empty hash and is listed (opening it then says what is wrong).
#pragma once

#include <string>
#include <vector>

struct ShelfMagazine {
  std::string folder;    // the magazine's folder, as found under the shelf
  std::string relative;  // the folder relative to the shelf ("." for the shelf itself)
  std::string name;      // its title entry (a manifest's [magazine] title), else the folder's name
  std::string hash;      // ContentHash of vk_nerol.dat and data/, 16 hex digits; "" = unreadable
};

struct ShelfScan {
  std::vector<ShelfMagazine> magazines;  // in the order of their relative paths
  int unreadableFolders = 0;
};

// Whether `folder` itself is a magazine: it holds vk_nerol.dat (a file) or data/ (a folder).
bool IsMagazineFolder(const std::string& folder);

// Every magazine under `root` (`root` itself when it is one), not looking inside a
// magazine's own folder, at most kShelfDepth folders deep. Hashes are left empty when
// `hash` is false (a caller that only counts or names).
constexpr int kShelfDepth = 16;
ShelfScan ScanShelf(const std::string& root, bool hash = true);

// The fingerprint of a magazine's content: vk_nerol.dat, then every regular file of data/
// by name. "" when nothing could be read.
std::string MagazineHash(const std::string& folder);

// The name a shelf shows for the magazine in `folder`.
std::string MagazineName(const std::string& folder);
