/*
 * Turns an XM song into row counts per order position, then decides at each poll whether the row
 * the intro waits for has come. Begin resets what belongs to a single wait, and Reached compares
 * the song's position with the one seen at the previous poll. Once FallBack has run, rows are
 * computed from elapsed time and the song is no longer looked at.
 */
#include "app/intro_rows.h"

#include <cstring>
#include <utility>

#include "base/byte_reader.h"

namespace {

constexpr char kXmSignature[] = "Extended Module: ";
constexpr size_t kHeaderSizeAt = 60;  // the header's length counts from here
constexpr size_t kOrderTableBytes = 256;

}  // namespace

std::vector<int> XmOrderRows(const uint8_t* song, size_t size) {
  const size_t signatureBytes = sizeof kXmSignature - 1;
  if (!song || size < kHeaderSizeAt + 4 || std::memcmp(song, kXmSignature, signatureBytes) != 0)
    return {};
  ByteReader r(song, size);
  r.Seek(kHeaderSizeAt);
  uint32_t headerSize = r.U32();
  uint16_t songLength = r.U16();
  r.Skip(4);  // restart position, channels
  uint16_t patternCount = r.U16();
  r.Skip(8);  // instruments, flags, tempo, BPM
  uint8_t orders[kOrderTableBytes];
  r.Bytes(orders, sizeof orders);
  if (!r.ok() || songLength > kOrderTableBytes) return {};

  std::vector<int> patternRows;
  // Patterns lie end to end after the header, so each start depends on the sizes before it: a
  // header size of 276 puts the first at 60 + 276 = 336. The 64-bit sum cannot wrap before it is
  // checked against the size.
  uint64_t at = kHeaderSizeAt + static_cast<uint64_t>(headerSize);
  for (int p = 0; p < patternCount; ++p) {
    if (at > size || !r.Seek(static_cast<size_t>(at))) return {};
    uint32_t patternHeader = r.U32();
    r.Skip(1);  // packing type
    uint16_t rows = r.U16();
    uint16_t packed = r.U16();
    if (!r.ok()) return {};
    patternRows.push_back(rows);
    at += static_cast<uint64_t>(patternHeader) + packed;
  }
  std::vector<int> orderRows;
  for (int i = 0; i < songLength; ++i)
    orderRows.push_back(orders[i] < patternRows.size() ? patternRows[orders[i]] : -1);
  // An empty order list still says something: the song has no row at all.
  if (orderRows.empty()) orderRows.push_back(-1);
  return orderRows;
}

IntroRowClock::IntroRowClock(std::vector<int> orderRows, bool songPlays, uint32_t nowMs)
    : orderRows_(std::move(orderRows)) {
  if (!songPlays) FallBack(nowMs, 0);
}

void IntroRowClock::Begin(const IntroWait& wait) {
  wait_ = wait;
  seen_ = false;
  wentBack_ = 0;
}

void IntroRowClock::FallBack(uint32_t nowMs, int row) {
  standIn_ = true;
  standInRow_ = row % kStandInRows;
  standInMs_ = nowMs;
}

int IntroRowClock::StandInRow(uint32_t nowMs) const {
  // From row 60, 600 ms later gives 60 + 5 = 65, which wraps to row 1. The unsigned subtraction
  // stays right when the millisecond counter itself wraps.
  return static_cast<int>((standInRow_ + (nowMs - standInMs_) / kStandInRowMs) % kStandInRows);
}

bool IntroRowClock::Reached(uint32_t nowMs, bool playing, uint32_t position) {
  if (!standIn_) {
    // Position 0x011703 is order 1, row 23 (0x17).
    const int order = static_cast<int>((position >> 16) & 0xFF);
    const int row = static_cast<int>((position >> 8) & 0xFF);
    if (!moved_ || position != lastPosition_) {
      moved_ = true;
      lastPosition_ = position;
      lastMoveMs_ = nowMs;
    }
    bool lost = !playing || nowMs - lastMoveMs_ >= kStallMs;
    if (!orderRows_.empty()) {
      int rowsHere = order < static_cast<int>(orderRows_.size()) ? orderRows_[order] : -1;
      if (rowsHere <= wait_.row) lost = true;  // no such pattern, or too short
    }
    if (seen_ && row < lastRow_) {
      // An exact wait for row 3 begun at row 52 survives one step back, say 63 to 0, as the next
      // pattern begins. A step from 63 to 5 has already passed the row and gives up.
      ++wentBack_;
      if (!wait_.exactly || wentBack_ > 1 || row > wait_.row) lost = true;
    } else if (seen_ && wait_.exactly && lastRow_ < wait_.row && row > wait_.row) {
      lost = true;  // stepped over it
    }
    seen_ = true;
    lastRow_ = row;
    if (!lost) return Matches(row);
    FallBack(nowMs, row);
  }
  return Matches(StandInRow(nowMs));
}
