// The covers of a shelf: each magazine's main screen as the headless reader first draws it
// (no intro, the lens standing still), shrunk to a thumbnail and kept in the cache folder
// under the magazine's content hash, so a shelf opened again draws at once and a changed
// magazine gets a new cover.
//
// Covers are made by running this reader headless, one process per magazine, several at a
// time; the shelf keeps drawing meanwhile and shows each cover as it arrives.
//
// Failure modes: a magazine the headless reader cannot show gets no cover (Failed); a cache
// folder that cannot be written still gives the covers for this run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "process/child_process.h"

constexpr int kCoverWidth = 128, kCoverHeight = 96;
constexpr int kCoverShrink = 5;  // 640x480 / 5

struct Cover {
  std::vector<uint16_t> pixels;  // kCoverWidth x kCoverHeight RGB565, or empty
};

// $XDG_CACHE_HOME/vkmag, else ~/.cache/vkmag; "" with neither.
std::string CacheFolder();

// A 640x480 RGB565 screen shrunk to a cover (each cover pixel the mean of a 5x5 block).
Cover ShrinkScreen(const uint16_t* screen, int pitch_px);

class CoverCache {
 public:
  // `reader`: the program that draws covers headless (this one); `jobs` at once.
  CoverCache(std::string folder, std::string reader, int jobs);
  ~CoverCache();

  // The cover for a hash when the cache has it (read once, then kept in memory).
  const Cover* Find(const std::string& hash);
  // Asks for a cover; the most recently asked are made first.
  void Want(const std::string& hash, const std::string& magazineFolder);
  // Starts and finishes work without waiting; true when a cover arrived since the last call.
  bool Work();
  // Waits for every cover asked for (for the toolkit and tests).
  void Finish();
  bool Failed(const std::string& hash) const { return failed_.count(hash) != 0; }
  int Pending() const { return static_cast<int>(queue_.size()) + pool_.Running(); }

 private:
  bool StartOne();
  void Finished(int id, int status);
  std::string ShotPath(int id) const;

  std::string folder_;  // covers/ in the cache folder
  std::string work_;    // where this process's headless runs write their shots
  std::string reader_;
  int jobs_;
  std::map<std::string, Cover> covers_;
  std::map<std::string, bool> failed_;
  std::vector<std::pair<std::string, std::string>> queue_;  // hash, folder; newest last
  std::map<int, std::string> running_;                      // job id -> hash
  ChildPool pool_;
  int nextId_ = 0;
};
