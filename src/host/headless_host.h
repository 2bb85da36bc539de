// The headless host: no window and no devices of the desktop. Input comes from a script
// (script.h), time is virtual, and the same script gives the same frames bit for bit.
//
// Clock: microseconds; each presented frame moves it on by 1/fps s (nothing with fps 0),
// each Idle() (one turn of a busy wait) by 1 ms.
// Events: those for frame 1 are applied by the constructor, those for frame N > 1 inside
// the Present of frame N-1, after its shots were taken. Once the largest frame named in the
// script has been presented, CloseRequested() is true; a `close` line sets it at its frame.
// A script without lines never asks to close. SIGINT, SIGTERM or SIGHUP caught by a
// StopSignals (stop_signals.h) asks to close at once, as a `close` line would.
// A shot that cannot be written is reported on standard error and the run goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/script.h"
#include "platform/host_link.h"
#include "process/stop_signals.h"

class Machine;
class MouseDriver;
class TimedRecording;

class HeadlessHost : public HostLink {
 public:
  static constexpr int kScreenWidth = 640;
  static constexpr int kScreenHeight = 480;

  // Becomes the machine's host.
  HeadlessHost(Machine& pc, MouseDriver& mouse, std::vector<ScriptEvent> events, int fps = 60);
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  void VideoModeChanged(bool graphics, int width, int height) override;
  void Present(const uint16_t* pixels, int width, int height, int pitch_px) override;
  void Idle() override;
  uint32_t Milliseconds() override;
  bool CloseRequested() const override { return closeRequested_ || StopSignals::Caught() != 0; }

  // Every frame presented from now on also goes to `recording` (null: none). A recording
  // that fails ends the run as a `close` would.
  void SetRecording(TimedRecording* recording) { recording_ = recording; }
  int LastScriptFrame() const { return lastScriptFrame_; }
  // The first line of the script (in file order) that has not run yet, or null when every
  // line has: after the run, what the reader ending by itself left undone.
  const ScriptEvent* FirstEventNotRun() const;

  // For tests.
  int FrameCount() const { return frames_; }
  // The visible 640x480 of the last presented frame, row after row (black before any, and
  // after a mode change). The host keeps only where that frame is (a frame is copied only
  // when a shot is due), so this reads it from the frame's own memory, which must still
  // hold it.
  std::vector<uint16_t> LastFrame() const;
  bool Graphics() const { return graphics_; }
  uint64_t Microseconds() const;
  int ShotsFailed() const { return shotsFailed_; }

 private:
  void ApplyEventsOf(int frame);
  void TakeShotsOf(int frame);
  void CopyLastFrame(std::vector<uint16_t>* into) const;

  Machine& pc_;
  MouseDriver& mouse_;
  std::vector<ScriptEvent> inputs_;  // by frame, file order within; clicks split in two
  std::vector<ScriptEvent> shots_;   // by frame, file order within
  size_t nextInput_ = 0;
  size_t nextShot_ = 0;
  int fps_;
  int lastScriptFrame_ = 0;
  int frames_ = 0;
  uint64_t idleTurns_ = 0;
  int buttons_ = 0;
  bool graphics_ = false;
  bool closeRequested_ = false;
  bool holdingPointer_ = false;
  int shotsFailed_ = 0;
  const uint16_t* lastPixels_ = nullptr;
  int lastWidth_ = 0, lastHeight_ = 0, lastPitch_ = 0;
  std::vector<uint16_t> copy_;  // the frame being written out or recorded
  TimedRecording* recording_ = nullptr;
};
