// The window's record key: a recording of what the window shows and what is heard, into
// the capture folder (files/capture_folder.h) as vkmag-NNN.mp4, at the pass rate, on the wall
// clock. Starting and stopping say where on standard error.
//
// The reader never waits for it: frames and sound are handed over without blocking, and
// when the encoder falls behind so far that its queue is full, the recording says so and
// stops, keeping what it has. Files are completed on a thread of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scale/scale_mode.h"

class TimedRecording;

class WindowRecording {
 public:
  WindowRecording(int fps, int scale, ScaleMode mode);
  ~WindowRecording();  // stops a recording and waits for every file to be completed
  WindowRecording(const WindowRecording&) = delete;
  WindowRecording& operator=(const WindowRecording&) = delete;

  // Starts (with the frame on show, if any) or stops. Returns whether one is now running.
  bool Toggle(const uint16_t* frame, int pitchPx);
  // Each pass's frame while one runs. False when it stopped by itself just now.
  bool Frame(const uint16_t* frame, int pitchPx);
  bool Running() const { return recording_ != nullptr; }
  const std::string& Path() const { return path_; }
  void Stop();

 private:
  uint64_t Elapsed() const;
  bool Start(const uint16_t* frame, int pitchPx);

  int fps_;
  int scale_;
  ScaleMode mode_;
  std::unique_ptr<TimedRecording> recording_;
  std::string path_;
  std::chrono::steady_clock::time_point started_;
  std::vector<std::thread> completing_;
};
