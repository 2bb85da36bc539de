// How much of an output stream the listener has heard, for a device that pulls the stream
// in fills on its own thread. Between the mixer and the ear sit the device's buffer, the
// driver's periods and perhaps a sound server, none of which SDL reports. What can be seen
// is when each fill is asked for: at the start the device takes fills back to back until
// its whole queue is full, then one each time a fill's worth has played. The frames
// delivered in that burst beyond the time it took are the queue, and never less than one
// fill, which the device is still playing when it asks for the next. After that every fill
// says when the stream started to be heard, and the earliest of the recent ones is the
// truest (a late fill only looks later). A long silence of the device starts that afresh.
//
// Not thread-safe: the kit calls it under the device's lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class OutputClock {
 public:
  void Reset(int rate);
  // A fill of `frames` is asked for at `now_us` (any steady microsecond clock), after
  // `delivered` frames were handed over before it.
  void Fill(uint64_t delivered, uint64_t frames, int64_t now_us);
  // The frames heard by `now_us`: never more than was delivered, never less than the last
  // answer.
  uint64_t Heard(int64_t now_us);
  // The queue in frames between the mixer and the ear when a fill is asked for.
  uint64_t QueueFrames() const { return queue_; }

 private:
  int rate_ = 44100;
  uint64_t fills_ = 0;
  int64_t firstUs_ = 0;
  int64_t lastUs_ = 0;
  uint64_t lastFrames_ = 0;
  uint64_t delivered_ = 0;  // after the last fill
  bool settled_ = false;
  uint64_t burst_ = 0;  // the queue the start-up burst showed
  uint64_t queue_ = 0;
  // When the stream's first frame was heard, as each recent on-time fill says.
  static constexpr size_t kStarts = 64;
  std::array<int64_t, kStarts> starts_{};
  size_t startCount_ = 0;
  int64_t startUs_ = 0;
  uint64_t heard_ = 0;
};
