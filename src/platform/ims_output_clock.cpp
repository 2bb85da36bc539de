#include "platform/ims_output_clock.h"

#include <algorithm>

namespace {

int64_t FramesToUs(uint64_t frames, int rate) {
  return static_cast<int64_t>(frames * 1000000u / static_cast<uint64_t>(rate));
}

uint64_t UsToFrames(int64_t us, int rate) {
  return us <= 0 ? 0 : static_cast<uint64_t>(us) * static_cast<uint64_t>(rate) / 1000000u;
}

}  // namespace

void OutputClock::Reset(int rate) {
  *this = OutputClock{};
  rate_ = rate > 0 ? rate : 44100;
}

void OutputClock::Fill(uint64_t delivered, uint64_t frames, int64_t now_us) {
  const int64_t fillUs = FramesToUs(frames, rate_);
  bool fresh = fills_ == 0;  // the anchors so far say nothing about the stream from here on
  if (fills_ == 0) {
    firstUs_ = now_us;
  } else if (!settled_ && now_us - lastUs_ > fillUs / 2) {
    // The first fill that had to wait for room: the burst is over and the queue is full.
    settled_ = true;
    fresh = true;
    const uint64_t played = UsToFrames(now_us - firstUs_, rate_);
    burst_ = delivered > played ? delivered - played : 0;
  } else if (settled_ && now_us - lastUs_ > 3 * fillUs) {
    // The device stalled (an underrun, a suspended server): it plays on from a new start.
    fresh = true;
  }
  // Whatever the burst showed, the device is still playing the fill before this one when it
  // asks for the next: at least one fill stands between the mixer and the ear.
  queue_ = std::max(burst_, frames);
  const int64_t start = now_us - FramesToUs(delivered, rate_) + FramesToUs(queue_, rate_);
  if (fresh) startCount_ = 0;
  starts_[startCount_ % kStarts] = start;
  ++startCount_;
  const size_t kept = std::min(startCount_, kStarts);
  startUs_ = *std::min_element(starts_.begin(), starts_.begin() + static_cast<ptrdiff_t>(kept));
  ++fills_;
  lastUs_ = now_us;
  lastFrames_ = frames;
  delivered_ = delivered + frames;
}

uint64_t OutputClock::Heard(int64_t now_us) {
  if (fills_ == 0) return 0;
  const uint64_t heard = std::min(UsToFrames(now_us - startUs_, rate_), delivered_);
  heard_ = std::max(heard_, heard);
  return heard_;
}
