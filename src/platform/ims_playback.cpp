/*
 * Pulls a song out of libxmp tick by tick and hands it out as a continuous byte stream. Begin sets
 * the stream to frame 0; RenderTick then adds one tick, logs its first frame and leaves its bytes
 * pending for Fill, RenderThrough or RenderAhead to copy, drop or keep. PositionAt searches that
 * log, so it needs no call into libxmp.
 */
#include "platform/ims_playback.h"

#include <algorithm>
#include <cstring>

void ImsPlayback::Begin(xmp_context context, int bytesPerFrame) {
  context_ = context;
  bytesPerFrame_ = bytesPerFrame > 0 ? bytesPerFrame : 1;
  ended_ = false;
  rendered_ = 0;
  pending_ = nullptr;
  pendingBytes_ = 0;
  carry_.clear();
  carryRead_ = 0;
  logCount_ = 0;
}

void ImsPlayback::End() {
  context_ = nullptr;
  pending_ = nullptr;
  pendingBytes_ = 0;
  carry_.clear();
  carryRead_ = 0;
}

bool ImsPlayback::RenderTick() {
  if (!context_ || ended_) return false;
  if (xmp_play_frame(context_) != 0) {
    ended_ = true;
    return false;
  }
  xmp_frame_info info;
  xmp_get_frame_info(context_, &info);
  // Without looping the song falls silent where libxmp would jump back to its restart point.
  if (!looping_ && info.loop_count > 0) {
    ended_ = true;
    return false;
  }
  const size_t frames =
      info.buffer_size > 0 ? static_cast<size_t>(info.buffer_size) / bytesPerFrame_ : 0;
  // Order 2, row 16, tick 3 gives 0x021003; each part is cut to 8 bits so it cannot spill into the
  // next.
  const uint32_t position = (static_cast<uint32_t>(info.pos & 0xFF) << 16) |
                            (static_cast<uint32_t>(info.row & 0xFF) << 8) |
                            static_cast<uint32_t>(info.frame & 0xFF);
  log_[logCount_ % kLogLength] = TickMark{rendered_, position};
  ++logCount_;
  rendered_ += frames;
  // Points into libxmp's own buffer, which the next xmp_play_frame overwrites, so pending bytes
  // must be used up or copied first.
  pending_ = static_cast<const uint8_t*>(info.buffer);
  pendingBytes_ = frames * bytesPerFrame_;
  return true;
}

void ImsPlayback::Fill(uint8_t* out, size_t bytes) {
  while (bytes > 0) {
    // Bytes kept by RenderAhead come before the pending tick in the stream, so they go out first.
    if (carryRead_ < carry_.size()) {
      const size_t n = std::min(bytes, carry_.size() - carryRead_);
      std::memcpy(out, carry_.data() + carryRead_, n);
      out += n;
      bytes -= n;
      carryRead_ += n;
      if (carryRead_ == carry_.size()) {
        carry_.clear();
        carryRead_ = 0;
      }
      continue;
    }
    if (pendingBytes_ == 0 && !RenderTick()) {
      // Signed output: silence is zero in both widths.
      std::memset(out, 0, bytes);
      if (context_) rendered_ += bytes / bytesPerFrame_;
      return;
    }
    const size_t n = std::min(bytes, pendingBytes_);
    std::memcpy(out, pending_, n);
    out += n;
    bytes -= n;
    pending_ += n;
    pendingBytes_ -= n;
  }
}

void ImsPlayback::RenderThrough(uint64_t frame) {
  // With 882-frame ticks, frame 882 belongs to the second tick, hence <= rather than <.
  while (rendered_ <= frame) {
    if (!RenderTick()) return;
    pendingBytes_ = 0;
  }
}

void ImsPlayback::RenderAhead(uint64_t frame) {
  while (rendered_ <= frame) {
    if (pendingBytes_ > 0) carry_.insert(carry_.end(), pending_, pending_ + pendingBytes_);
    pendingBytes_ = 0;
    if (!RenderTick()) return;
  }
}

uint32_t ImsPlayback::PositionAt(uint64_t frame) const {
  if (logCount_ == 0) return 0;
  const size_t kept = std::min(logCount_, kLogLength);
  // Newest first: with marks at 0, 882 and 1764, frame 1000 stops at 882.
  for (size_t i = 0; i < kept; ++i) {
    const TickMark& mark = log_[(logCount_ - 1 - i) % kLogLength];
    if (mark.start <= frame) return mark.position;
  }
  // Older than the log reaches: the oldest tick kept is the nearest answer.
  return log_[(logCount_ - kept) % kLogLength].position;
}
