// A recording driven by a clock: each frame is stamped with the clock's time when it was
// presented and fills the frame slots of a constant-rate file up to the next one, so a wait
// that presents nothing (the intro's row waits, the end picture's) holds the last frame for
// its length. The sound is what the sound kit's listener hears on the same clock.
//
// Headless, the clock is virtual and a full queue makes the reader wait for the encoder
// (`waitForRoom`); in the window it is the wall clock, and a full queue ends the recording
// with what it has, so the reader never misses a pass.
//
// Progress: with a terminal on standard error, a line that keeps being rewritten (frames,
// seconds of video, speed, time left when the length is known); nothing otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "record/recorder.h"

class TimedRecording {
 public:
  TimedRecording(int fps, int sampleRate, bool waitForRoom);
  ~TimedRecording();
  TimedRecording(const TimedRecording&) = delete;
  TimedRecording& operator=(const TimedRecording&) = delete;

  // The video file, the sound alone, or both.
  void Add(std::unique_ptr<Recorder> recorder);
  // Becomes the sound kit's listener (its stream starts at the clock's zero when set before
  // the sound starts, at the present time otherwise).
  void Listen();
  void StopListening();
  void ShowProgress(bool on, int expectedFrames);

  // 640x480 RGB565, `pitchPx` pixels a row, presented at `clockUs`.
  void Frame(uint64_t clockUs, const uint16_t* pixels, int pitchPx = 640);
  // The sound of the clock up to `clockUs` is taken, the last frame held up to it, and the
  // files completed. False with `error` set when one failed (no file is left for it).
  bool Finish(uint64_t clockUs, std::string* error);
  // Finish in two halves: Seal on the reader's thread (it talks to the sound kit and never
  // waits), Complete on any thread (it waits for the encoder).
  void Seal(uint64_t clockUs);
  bool Complete(std::string* error);
  void Abandon();

  // A file failed, or (window) the encoder fell behind: nothing more is kept.
  bool Failed() const { return failed_; }
  bool FellBehind() const { return fellBehind_; }
  uint64_t Slots() const { return slots_; }
  std::string Paths() const;

 private:
  uint64_t SlotAt(uint64_t clockUs) const;
  bool SameAsLast(const uint16_t* pixels, int pitchPx) const;
  void HoldLastUntil(uint64_t slot);
  void TakeSound(const int16_t* frames, size_t count);
  void FlushSound();
  void Progress(bool last);

  int fps_;
  int sampleRate_;
  bool wait_;
  std::vector<std::unique_ptr<Recorder>> recorders_;
  std::vector<uint16_t> last_;
  uint64_t slots_ = 0;  // frame slots handed over
  int presented_ = 0;
  bool failed_ = false;
  bool fellBehind_ = false;
  bool listening_ = false;

  std::mutex soundMutex_;  // the window's device hands sound over on its own thread
  std::vector<int16_t> sound_;

  bool progress_ = false;
  int expected_ = 0;
  std::chrono::steady_clock::time_point started_, lastShown_;
};
