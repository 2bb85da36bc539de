// A recording in progress: the reader's 640x480 frames and its sound go through a bounded
// queue to an encoder thread, which scales each frame with the window's scaler and writes
// the file (media_writer.h). The reader's thread only copies.
//
// Timing is the caller's: each frame is handed with the number of frame slots it fills
// (a frame that stays on screen through a wait fills several); the sound is a stream of
// 16-bit stereo frames. Finish pads or cuts the sound to the video's length.
//
// Failures: Start returns null and says why. A write that fails on the encoder thread makes
// Failed() true; later pushes are refused, Finish returns false with the reason and leaves
// no file. A push with `wait` false that finds the queue full is refused and changes
// nothing (the caller decides what to do); with `wait` true it waits for room.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "record/media_writer.h"
#include "scale/soft_scaler.h"

struct RecordSettings {
  MediaSettings media;  // width/height: the scaled size; ignored for the sound alone
  ScaleMode mode = ScaleMode::Nearest;
  size_t queueBytes = 16u << 20;  // what may wait for the encoder (27 frames)
};

class Recorder {
 public:
  static constexpr int kSourceWidth = 640;
  static constexpr int kSourceHeight = 480;

  static std::unique_ptr<Recorder> Start(const RecordSettings& settings, std::string* error);
  ~Recorder();  // abandons an unfinished recording
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  bool HasVideo() const { return settings_.media.video; }
  const std::string& Path() const { return settings_.media.path; }

  // `pixels`: 640x480 RGB565, `pitchPx` pixels a row, shown for `slots` frame slots.
  bool PushFrame(const uint16_t* pixels, int pitchPx, int slots, bool wait);
  bool PushSound(const int16_t* samples, size_t frames, bool wait);
  // Frame slots and sound frames handed over so far.
  uint64_t Slots() const { return slots_; }
  uint64_t SoundFrames() const { return soundFrames_; }
  bool Failed() const;

  // Ends the sound at the video's length (sound alone: as it is), drains the queue and
  // completes the file. False with `error` set when anything failed; then no file is left.
  bool Finish(std::string* error);
  // Stops at once and removes what was written.
  void Abandon();

 private:
  struct Item {
    std::vector<uint16_t> frame;  // empty: sound
    int slots = 0;
    std::vector<int16_t> sound;
    bool end = false;
  };
  explicit Recorder(const RecordSettings& settings) : settings_(settings) {}
  bool Push(Item item, bool wait);
  void Run();
  void Encode(Item& item);

  RecordSettings settings_;
  std::unique_ptr<MediaWriter> writer_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  size_t queuedBytes_ = 0;
  bool failed_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  std::string error_;
  uint64_t slots_ = 0;
  uint64_t soundFrames_ = 0;

  // Encoder thread only.
  SoftScaler scaler_;
  std::vector<uint32_t> scaled_;
};
