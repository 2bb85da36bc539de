/*
 * Turns requested magazine hashes into thumbnails by running the reader as a child process, which
 * is given a one-line script and leaves a full-screen shot in a private work folder. Requests wait
 * in a queue until Work or Finish moves them into the process pool, so nothing progresses between
 * those calls. When a child ends, its shot is checked, shrunk, written to the cache folder and
 * kept in memory. A hash that fails is remembered and not tried again by this object.
 */
#include "shelf/cover_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/input_file.h"
#include "files/output_file.h"
#include "video/btm.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;

bool ReadFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes) {
  std::string error;
  return ReadRegularFile(path, limit, bytes, &error);
}

bool ReadCover(const std::string& path, Cover* cover) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, BtmBytes(kCoverWidth, kCoverHeight), &bytes)) return false;
  // BtmFits comes first because the width and height are read out of the bytes themselves. A file
  // of another size counts as a miss, so a new cover gets made.
  if (!BtmFits(bytes.data(), bytes.size()) || BtmWidth(bytes.data()) != kCoverWidth ||
      BtmHeight(bytes.data()) != kCoverHeight)
    return false;
  cover->pixels.resize(static_cast<size_t>(kCoverWidth) * kCoverHeight);
  std::memcpy(cover->pixels.data(), bytes.data() + 4, cover->pixels.size() * 2);
  return true;
}

std::vector<uint8_t> CoverBytes(const Cover& cover) {
  BtmPicture picture(kCoverWidth, kCoverHeight);
  std::memcpy(picture.pixels(), cover.pixels.data(), cover.pixels.size() * 2);
  return std::vector<uint8_t>(picture.data(), picture.data() + picture.bytes());
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

std::string CacheFolder() {
  const std::string xdg = Env("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is ignored and HOME is used instead, so the cache never depends on
  // the current directory.
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/vkmag";
  const std::string home = Env("HOME");
  return home.empty() ? std::string() : home + "/.cache/vkmag";
}

// Each channel is summed over its block and divided with rounding to nearest: with 25 pixels, a
// red sum of 37 gives (37 + 12) / 25 = 1 and 38 gives 2. A full sum of 25 * 31 still gives 31, so
// no channel spills into its neighbour. The pitch counts pixels, not bytes.
Cover ShrinkScreen(const uint16_t* screen, int pitch_px) {
  Cover cover;
  cover.pixels.resize(static_cast<size_t>(kCoverWidth) * kCoverHeight);
  constexpr unsigned kArea = kCoverShrink * kCoverShrink;
  for (int cy = 0; cy < kCoverHeight; ++cy) {
    for (int cx = 0; cx < kCoverWidth; ++cx) {
      unsigned r = 0, g = 0, b = 0;
      for (int y = 0; y < kCoverShrink; ++y) {
        const uint16_t* row = screen + static_cast<size_t>(cy * kCoverShrink + y) * pitch_px;
        for (int x = 0; x < kCoverShrink; ++x) {
          const uint16_t p = row[cx * kCoverShrink + x];
          r += (p >> 11) & 31u;
          g += (p >> 5) & 63u;
          b += p & 31u;
        }
      }
      cover.pixels[static_cast<size_t>(cy) * kCoverWidth + cx] =
          static_cast<uint16_t>((((r + kArea / 2) / kArea) << 11) |
                                (((g + kArea / 2) / kArea) << 5) | ((b + kArea / 2) / kArea));
    }
  }
  return cover;
}

// An empty folder stays empty rather than becoming "/covers", which turns the disk cache off. At
// least one job is allowed, since with none the queue would never drain.
CoverCache::CoverCache(std::string folder, std::string reader, int jobs)
    : folder_(folder.empty() ? std::string() : folder + "/covers"),
      reader_(std::move(reader)),
      jobs_(std::max(1, jobs)) {
  // The shots are private to this run: a folder of our own under the system's temporary one.
  work_ = MakePrivateTempFolder("vkmag-covers");
}

CoverCache::~CoverCache() {
  // Covers under way are still kept for the next run; the shots' folder goes only once no
  // child can write into it.
  queue_.clear();
  Finish();
  if (!work_.empty()) {
    std::error_code ec;
    fs::remove_all(work_, ec);
  }
}

// The pointer stays good while the cache lives, because map entries do not move and covers are
// never erased. A miss is not remembered, so asking again tries the disk again.
const Cover* CoverCache::Find(const std::string& hash) {
  auto it = covers_.find(hash);
  if (it != covers_.end()) return &it->second;
  if (hash.empty() || folder_.empty()) return nullptr;
  Cover cover;
  if (!ReadCover(folder_ + "/" + hash + ".btm", &cover)) return nullptr;
  return &covers_.emplace(hash, std::move(cover)).first->second;
}

void CoverCache::Want(const std::string& hash, const std::string& magazineFolder) {
  if (hash.empty() || covers_.count(hash) || failed_.count(hash)) return;
  for (const auto& [id, h] : running_)
    if (h == hash) return;
  auto same =
      std::find_if(queue_.begin(), queue_.end(), [&](const auto& q) { return q.first == hash; });
  // Asking again moves the request to the back, the end StartOne takes from, and refreshes its
  // folder.
  if (same != queue_.end()) queue_.erase(same);
  queue_.emplace_back(hash, magazineFolder);
}

std::string CoverCache::ShotPath(int id) const {
  return work_ + "/" + std::to_string(id);
}

// Returns true once one child is running, and false only when the queue is empty. Requests that
// are already cached or cannot be started are dropped on the way.
bool CoverCache::StartOne() {
  while (!queue_.empty()) {
    auto [hash, folder] = queue_.back();
    queue_.pop_back();
    if (Find(hash)) continue;
    const int id = nextId_++;
    const std::string script = ShotPath(id) + ".script";
    const std::string text = "1 shot " + ShotPath(id) + ".btm\n";
    std::string error;
    // The test for an empty work folder must come first, or the script path would lie in the root
    // directory.
    if (work_.empty() || !WriteOutputFile(script, text, &error) ||
        !pool_.Start(
            id, {reader_, "--headless", "--dir", folder, "--script", script, "/nointro", "/noanim"},
            "")) {
      failed_[hash] = true;
      continue;
    }
    running_[id] = hash;
    return true;
  }
  return false;
}

void CoverCache::Finished(int id, int status) {
  // Copied before the erase, which destroys the entry that holds it.
  const std::string hash = running_[id];
  running_.erase(id);
  const std::string shot = ShotPath(id) + ".btm";
  std::vector<uint8_t> bytes;
  std::error_code ec;
  if (status == 0 && ReadFile(shot, BtmBytes(kScreenWidth, kScreenHeight), &bytes) &&
      BtmFits(bytes.data(), bytes.size()) && BtmWidth(bytes.data()) == kScreenWidth &&
      BtmHeight(bytes.data()) == kScreenHeight) {
    std::vector<uint16_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    std::memcpy(screen.data(), bytes.data() + 4, screen.size() * 2);
    Cover cover = ShrinkScreen(screen.data(), kScreenWidth);
    std::string error;
    OutputFolder cache;
    // A failed write to the cache is ignored, as the cover is still kept in memory below.
    if (!folder_.empty() && cache.Open(folder_, true, &error))
      cache.Write(hash + ".btm", CoverBytes(cover), &error);
    covers_[hash] = std::move(cover);
  } else {
    failed_[hash] = true;
  }
  fs::remove(shot, ec);
  fs::remove(ShotPath(id) + ".script", ec);
}

bool CoverCache::Work() {
  bool arrived = false;
  int id = 0, status = 0;
  // Reaping comes before starting, so places freed by ended children are filled in the same call.
  while (pool_.Reap(false, &id, &status)) {
    Finished(id, status);
    arrived = true;
  }
  while (pool_.Running() < jobs_ && StartOne()) {
  }
  return arrived;
}

void CoverCache::Finish() {
  int id = 0, status = 0;
  while (true) {
    while (pool_.Running() < jobs_ && StartOne()) {
    }
    // Waits for one child at a time, then refills the pool. When nothing is left to reap the queue
    // is empty too, because the loop above stops early only when StartOne finds no more work.
    if (!pool_.Reap(true, &id, &status)) break;
    Finished(id, status);
  }
}
