// The card's frames: a retrace shows video memory to the host, whole or as the tiles that
// changed since the last one (the reader's copies into video memory are compared as they
// are written; memory written otherwise is compared with the frame last shown). The BIOS
// services and the bank windows are in vbe_card.cpp.
#include <algorithm>
#include <cstring>

#include "base/bit_runs.h"
#include "platform/host_link.h"
#include "platform/machine.h"
#include "platform/vbe_card.h"

namespace {

// A tile of a changed row is a few words: compared in place, not through a library call
// per tile.
bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t n) {
  uint32_t i = 0;
  uint64_t diff = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    diff |= x ^ y;
  }
  for (; i < n; ++i) diff |= static_cast<uint64_t>(a[i] ^ b[i]);
  return diff == 0;
}

constexpr uint32_t kTileBytes = 32;  // a tile of 16 pixels, the size at 640 columns

}  // namespace

void VbeCard::ShowFrame() {
  if (!current_) return;
  // A mode set for the linear frame buffer is drawn through it; its windows are flushed at
  // each bank change, and at each retrace only once a program has placed one.
  if (!linearMode_ || windowPlaced_) {
    FlushWindow(0);
    FlushWindow(1);
  }
  ++framesShown_;
  HostLink* host = pc_.Host();
  if (!host || current_->bitsPerPixel != 16) return;
  uint64_t visible = static_cast<uint64_t>(current_->bytesPerScanLine) * current_->yResolution;
  if (visible > videoMemory_.size() || current_->bytesPerScanLine / 2 < current_->xResolution) {
    return;
  }
  const uint16_t* visibleFrame = reinterpret_cast<const uint16_t*>(Visible());
  if (!host->WantsChanges()) {
    host->Present(visibleFrame, current_->xResolution, current_->yResolution,
                  current_->bytesPerScanLine / 2);
    return;
  }
  FrameChanges changes;
  int pitchPx = 0;
  const uint16_t* shown = TakeChanges(&changes, &pitchPx);
  host->PresentChanges(shown, current_->xResolution, current_->yResolution, pitchPx, changes);
  std::fill(rowTiles_.begin(), rowTiles_.end(), 0);
  unseenWrites_ = false;
}

bool VbeCard::TracksCopies() const {
  if (!current_ || shownFrom_ == Shown::Nothing || exposed_ || unseenWrites_ ||
      current_->bitsPerPixel != 16) {
    return false;
  }
  HostLink* host = pc_.Host();
  return host && host->WantsChanges() && rowTiles_.size() == current_->yResolution;
}

// The reader copies its whole frame every pass, most of it the same as before: compared as
// it is written, an unchanged row costs one compare and no write, and a changed one is
// written, and marked, only in the tiles that differ.
void VbeCard::CopyIn(uint32_t offset, const uint8_t* from, uint32_t length) {
  if (offset >= videoMemory_.size()) return;
  length = std::min<uint32_t>(length, static_cast<uint32_t>(videoMemory_.size()) - offset);
  if (offset < lentBytes_) {
    // The lender's own bytes copied again: they stand where they are, so the copy is only
    // news of a change.
    if (from == lent_ + offset && length <= lentBytes_ - offset) {
      MarkCopied(offset, length);
      return;
    }
    TakeBack();
  }
  uint8_t* memory = videoMemory_.data();
  if (length) pristine_ = false;
  if (!TracksCopies()) {
    if (length) std::memcpy(memory + offset, from, length);
    return;
  }
  const uint32_t pitch = current_->bytesPerScanLine;
  const uint32_t rowBytes = current_->xResolution * 2u;
  const uint32_t visibleEnd = pitch * current_->yResolution;
  const uint32_t end = offset + length;
  uint32_t at = offset;
  while (at < end) {
    if (at >= visibleEnd) {
      std::memcpy(memory + at, from + (at - offset), end - at);
      break;
    }
    const uint32_t y = at / pitch, rowStart = y * pitch;
    const uint32_t rowEnd = std::min(end, rowStart + pitch);
    const uint32_t shownEnd = std::min(rowEnd, rowStart + rowBytes);
    if (at < shownEnd) {
      CopyIntoRow(static_cast<int>(y), at - rowStart, shownEnd - rowStart, from + (at - offset));
      at = shownEnd;
    }
    if (at < rowEnd) {  // past the visible columns: nobody sees it
      std::memcpy(memory + at, from + (at - offset), rowEnd - at);
      at = rowEnd;
    }
  }
}

// Bytes [begin, end) of visible row y, `from` holding byte `begin`.
void VbeCard::CopyIntoRow(int y, uint32_t begin, uint32_t end, const uint8_t* from) {
  uint8_t* row = videoMemory_.data() + static_cast<size_t>(y) * current_->bytesPerScanLine;
  if (std::memcmp(row + begin, from, end - begin) == 0) return;
  const uint32_t tileBytes = static_cast<uint32_t>(tile_) * 2;
  uint64_t mask = 0;
  for (uint32_t t = begin / tileBytes; t * tileBytes < end; ++t) {
    const uint32_t a = std::max(begin, t * tileBytes), b = std::min(end, (t + 1) * tileBytes);
    uint8_t* to = row + a;
    const uint8_t* in = from + (a - begin);
    if (b - a == kTileBytes) {
      // The common whole tile, in registers: compared and, if it differs, stored from them.
      uint8_t now[kTileBytes], was[kTileBytes];
      std::memcpy(now, in, kTileBytes);
      std::memcpy(was, to, kTileBytes);
      if (SameBytes(now, was, kTileBytes)) continue;
      std::memcpy(to, now, kTileBytes);
    } else {
      if (SameBytes(to, in, b - a)) continue;
      std::memcpy(to, in, b - a);
    }
    mask |= uint64_t{1} << t;
  }
  rowTiles_[static_cast<size_t>(y)] |= mask;
}

// The program's whole visible frame, kept where it stands: what changed from the frame shown
// before is not known, so all of it counts as changed. Anything else is copied in.
void VbeCard::Lend(uint32_t offset, const uint8_t* from, uint32_t length) {
  const uint64_t visible =
      current_ ? static_cast<uint64_t>(current_->bytesPerScanLine) * current_->yResolution : 0;
  if (exposed_ || offset != 0 || length == 0 || length != visible ||
      visible > videoMemory_.size()) {
    CopyIn(offset, from, length);
    return;
  }
  lent_ = from;
  lentBytes_ = length;
  MarkAll();
}

void VbeCard::TakeBack() {
  if (!lent_) return;
  std::memcpy(videoMemory_.data(), lent_, lentBytes_);
  lent_ = nullptr;
  lentBytes_ = 0;
  pristine_ = false;
  MarkAll();
}

void VbeCard::MarkCopied(uint32_t offset, uint32_t length) {
  if (!TracksCopies() || length == 0) return;
  const uint32_t pitch = current_->bytesPerScanLine;
  const uint32_t rowBytes = current_->xResolution * 2u;
  const uint32_t tileBytes = static_cast<uint32_t>(tile_) * 2;
  const uint32_t end = offset + length;
  for (uint32_t y = offset / pitch; y < current_->yResolution && y * pitch < end; ++y) {
    const uint32_t rowStart = y * pitch;
    const uint32_t begin = std::max(offset, rowStart) - rowStart;
    const uint32_t stop = std::min(end - rowStart, rowBytes);
    if (begin >= stop) continue;
    const uint32_t first = begin / tileBytes, last = (stop - 1) / tileBytes;
    const uint64_t upTo = last >= 63 ? ~uint64_t{0} : (uint64_t{2} << last) - 1;
    rowTiles_[y] |= upTo & ~((uint64_t{1} << first) - 1);
  }
}

void VbeCard::MarkAll() {
  if (!current_ || rowTiles_.size() != current_->yResolution) return;
  const uint32_t tiles = (current_->xResolution + tile_ - 1) / tile_;
  const uint64_t all = tiles >= 64 ? ~uint64_t{0} : (uint64_t{1} << tiles) - 1;
  std::fill(rowTiles_.begin(), rowTiles_.end(), all);
}

// Tracked copies leave video memory as it was at the last retrace but for the marked tiles,
// and nothing else writes it between retraces, so the host is handed video memory itself:
// no copy of the frame is kept or brought up to date. Memory written unseen is compared
// with a copy of the frame last shown; the first such frame after video memory was handed
// out has nothing to be compared with and counts as all new.
const uint16_t* VbeCard::TakeChanges(FrameChanges* changes, int* pitchPx) {
  const int w = current_->xResolution, h = current_->yResolution;
  const int memoryPitch = current_->bytesPerScanLine / 2;
  const uint16_t* frame = reinterpret_cast<const uint16_t*>(Visible());
  const bool unseen = exposed_ || unseenWrites_;
  changes->count = 0;
  changes->whole = false;
  const bool sized = rowTiles_.size() == static_cast<size_t>(h) &&
                     (shownFrom_ != Shown::Copy || shown_.size() == static_cast<size_t>(w) * h);
  if (!sized || shownFrom_ == Shown::Nothing || (unseen && shownFrom_ == Shown::VideoMemory)) {
    if (shownFrom_ != Shown::Nothing) ++framesCompared_;
    rowTiles_.assign(static_cast<size_t>(h), 0);
    if (unseen) {
      CopyToShown(frame, memoryPitch);
      shownFrom_ = Shown::Copy;
    } else {
      shownFrom_ = Shown::VideoMemory;
    }
    changes->whole = true;
    changes->rects[0] = {0, 0, w, h};
    changes->count = 1;
  } else if (unseen) {
    CompareWithShown(frame, memoryPitch);
  } else if (shownFrom_ == Shown::Copy) {
    // Our copy is what the host holds: the marked tiles are brought over.
    for (int y = 0; y < h; ++y) {
      uint64_t mask = rowTiles_[static_cast<size_t>(y)];
      const uint16_t* now = frame + static_cast<size_t>(y) * memoryPitch;
      uint16_t* was = shown_.data() + static_cast<size_t>(y) * w;
      int t = 0, run = 0;
      while (TakeBitRun(&mask, &t, &run)) {
        const int x = t * tile_, n = std::min(run * tile_, w - x);
        std::memcpy(was + x, now + x, static_cast<size_t>(n) * 2);
      }
    }
  }
  if (!changes->whole) {
    ListRectangles(changes);
    changes->rowTiles = rowTiles_.data();
    changes->tileWidth = tile_;
  }
  if (shownFrom_ == Shown::VideoMemory) {
    *pitchPx = memoryPitch;
    return frame;
  }
  *pitchPx = w;
  return shown_.data();
}

void VbeCard::CopyToShown(const uint16_t* frame, int pitchPx) {
  const int w = current_->xResolution, h = current_->yResolution;
  shown_.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    std::memcpy(shown_.data() + static_cast<size_t>(y) * w,
                frame + static_cast<size_t>(y) * pitchPx, static_cast<size_t>(w) * 2);
  }
}

// Memory written unseen: every row is compared with the frame last shown.
void VbeCard::CompareWithShown(const uint16_t* frame, int pitchPx) {
  ++framesCompared_;
  const int w = current_->xResolution, h = current_->yResolution;
  const size_t rowBytes = static_cast<size_t>(w) * 2;
  const int tiles = (w + tile_ - 1) / tile_;
  for (int y = 0; y < h; ++y) {
    const uint16_t* now = frame + static_cast<size_t>(y) * pitchPx;
    uint16_t* was = shown_.data() + static_cast<size_t>(y) * w;
    uint64_t mask = 0;
    if (std::memcmp(now, was, rowBytes) != 0) {
      for (int t = 0; t < tiles; ++t) {
        const int x = t * tile_, n = std::min(tile_, w - x);
        if (SameBytes(reinterpret_cast<const uint8_t*>(now + x),
                      reinterpret_cast<const uint8_t*>(was + x), static_cast<uint32_t>(n) * 2)) {
          continue;
        }
        std::memcpy(was + x, now + x, static_cast<size_t>(n) * 2);
        mask |= uint64_t{1} << t;
      }
    }
    rowTiles_[static_cast<size_t>(y)] = mask;
  }
}

// Rows are grouped in bands, and the changed tiles of a band become rectangles, joined with
// the same columns of the band above.
void VbeCard::ListRectangles(FrameChanges* changes) const {
  const int w = current_->xResolution, h = current_->yResolution;
  constexpr int kBandRows = 8;
  const int tiles = (w + tile_ - 1) / tile_;
  struct Open {
    int first, last;  // tiles
    int top, bottom;  // rows, half-open
  };
  Open open[FrameChanges::kMax];
  int openCount = 0;
  bool overflow = false;
  int overflowTop = h, overflowBottom = 0;
  uint64_t overflowMask = 0;

  for (int band = 0; band < h; band += kBandRows) {
    uint64_t mask = 0;
    int top = -1, bottom = -1;
    for (int y = band; y < std::min(h, band + kBandRows); ++y) {
      const uint64_t row = rowTiles_[static_cast<size_t>(y)];
      if (!row) continue;
      mask |= row;
      if (top < 0) top = y;
      bottom = y + 1;
    }
    if (!mask) continue;
    if (overflow) {
      overflowMask |= mask;
      overflowTop = std::min(overflowTop, top);
      overflowBottom = std::max(overflowBottom, bottom);
      continue;
    }
    for (int t = 0; t < tiles;) {
      if (!(mask >> t & 1)) {
        ++t;
        continue;
      }
      int first = t;
      while (t < tiles && (mask >> t & 1)) ++t;
      int last = t - 1;
      int joined = -1;
      for (int i = 0; i < openCount && joined < 0; ++i) {
        if (open[i].first == first && open[i].last == last && open[i].bottom > band - kBandRows) {
          joined = i;
        }
      }
      if (joined >= 0) {
        open[joined].bottom = bottom;
      } else if (openCount < FrameChanges::kMax) {
        open[openCount++] = {first, last, top, bottom};
      } else {
        overflow = true;
        overflowMask = mask;
        overflowTop = top;
        overflowBottom = bottom;
        break;
      }
    }
  }
  if (overflow) {
    // Too scattered to list: one rectangle around all of it.
    int first = tiles, last = -1;
    for (int i = 0; i < openCount; ++i) {
      first = std::min(first, open[i].first);
      last = std::max(last, open[i].last);
      overflowTop = std::min(overflowTop, open[i].top);
      overflowBottom = std::max(overflowBottom, open[i].bottom);
    }
    for (int t = 0; t < tiles; ++t) {
      if (overflowMask >> t & 1) {
        first = std::min(first, t);
        last = std::max(last, t);
      }
    }
    openCount = 1;
    open[0] = {first, last, overflowTop, overflowBottom};
  }
  for (int i = 0; i < openCount; ++i) {
    int x = open[i].first * tile_;
    int right = std::min(w, (open[i].last + 1) * tile_);
    changes->rects[i] = {x, open[i].top, right - x, open[i].bottom - open[i].top};
  }
  changes->count = openCount;
}
