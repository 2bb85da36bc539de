// The song being played, rendered one libxmp tick at a time, with a log of where each tick
// begins in the output stream. The log is what turns "how much has been heard" into the
// order, row and tick the listener hears, whatever the device buffers.
//
// Not thread-safe: the device that owns it calls it under its own lock.
#pragma once

#include <xmp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ImsPlayback {
 public:
  // `bytesPerFrame`: bytes of one output frame in the format the player was started with.
  void Begin(xmp_context context, int bytesPerFrame);
  void End();
  bool Active() const { return context_ != nullptr; }
  bool PlaysContext(xmp_context context) const { return context_ && context_ == context; }
  void SetLooping(bool on) { looping_ = on; }

  // Frames of output produced since Begin: rendered ticks and silence after the end.
  uint64_t Rendered() const { return rendered_; }
  // Frames of the last rendered tick not yet copied out by Fill.
  uint64_t Pending() const { return pendingBytes_ / static_cast<size_t>(bytesPerFrame_); }

  // Copies `bytes` of output (silence once the song is over or when none plays).
  void Fill(uint8_t* out, size_t bytes);
  // Renders ticks, into nothing, until the tick holding frame `frame` has been rendered.
  void RenderThrough(uint64_t frame);
  // The same ticks as RenderThrough, but their output is kept for Fill: a listener that
  // takes the whole stream then hears exactly what a run without one would have rendered.
  void RenderAhead(uint64_t frame);
  // The position of the tick that holds output frame `frame` (0 before the first tick).
  uint32_t PositionAt(uint64_t frame) const;

 private:
  struct TickMark {
    uint64_t start;
    uint32_t position;
  };
  // Renders one tick into pending output; false when there is nothing more to render.
  bool RenderTick();

  // Enough ticks to cover any output buffer: 64 ticks are at least 0.6 s at 48 kHz.
  static constexpr size_t kLogLength = 64;

  xmp_context context_ = nullptr;
  int bytesPerFrame_ = 4;
  bool looping_ = true;
  bool ended_ = false;
  uint64_t rendered_ = 0;
  const uint8_t* pending_ = nullptr;
  size_t pendingBytes_ = 0;
  std::vector<uint8_t> carry_;  // output rendered ahead, not yet filled out
  size_t carryRead_ = 0;
  std::array<TickMark, kLogLength> log_{};
  size_t logCount_ = 0;  // marks written since Begin; the newest is at (logCount_ - 1) % length
};
