/*
 * Runs at most one recording at a time and completes finished ones in the background. Start picks
 * a free file name and sets up a TimedRecording; Frame feeds it with the time elapsed since
 * started_ and stops it if it failed. Stop seals the recording on the caller's thread, then moves
 * it to a new thread that waits for completion and prints the result. The destructor joins those
 * threads.
 */
#include "record/window_recording.h"

#include <cstdio>
#include <filesystem>

#include "base/utf8_path.h"
#include "files/capture_folder.h"
#include "platform/ims.h"
#include "record/media_writer.h"
#include "record/timed_recording.h"

WindowRecording::WindowRecording(int fps, int scale, ScaleMode mode)
    : fps_(fps > 0 ? fps : 60), scale_(scale), mode_(mode) {}

WindowRecording::~WindowRecording() {
  // Stop may add one more thread, so it has to run before the joins; destroying a thread that is
  // still joinable would terminate the program.
  Stop();
  for (std::thread& t : completing_) t.join();
}

uint64_t WindowRecording::Elapsed() const {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - started_)
                                   .count());
}

bool WindowRecording::Toggle(const uint16_t* frame, int pitchPx) {
  if (recording_) {
    Stop();
    return false;
  }
  return Start(frame, pitchPx);
}

bool WindowRecording::Start(const uint16_t* frame, int pitchPx) {
  const std::filesystem::path dir = PathOf(RecordingFolder());
  // The first container this build records pictures and sound in.
  const char* extension = "mp4";
  // When no candidate is accepted the name keeps mp4, and it is left to Recorder::Start to succeed
  // or give a reason.
  for (const char* candidate : {"mp4", "webm", "mkv"}) {
    if (IsRecordableName(std::string("vkmag.") + candidate, false)) {
      extension = candidate;
      break;
    }
  }
  std::string path;
  // A number is also taken when only its .part file exists. With vkmag-001.mp4 and
  // vkmag-002.mp4.part in the folder, the next recording is 003. A candidate whose check reports
  // an error is passed over too.
  for (int n = 1; n <= 999 && path.empty(); ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vkmag-%03d.%s", n, extension);
    std::error_code ec;
    const std::filesystem::path candidate = dir / name;
    const std::string shown = Utf8Of(candidate);
    if (!std::filesystem::exists(candidate, ec) && !ec &&
        !std::filesystem::exists(PathOf(shown + ".part"), ec))
      path = shown;
  }
  if (path.empty()) {
    std::fprintf(stderr, "vkmag: no free name for a recording in %s\n", Utf8Of(dir).c_str());
    return false;
  }
  RecordSettings settings;
  settings.media.path = path;
  const int scale = scale_ > 0 ? scale_ : 1;
  settings.media.width = Recorder::kSourceWidth * scale;
  settings.media.height = Recorder::kSourceHeight * scale;
  settings.media.fps = fps_;
  settings.media.sampleRate = ImsMixingRate();
  settings.mode = mode_;
  std::string error;
  auto recorder = Recorder::Start(settings, &error);
  if (!recorder) {
    std::fprintf(stderr, "vkmag: %s\n", error.c_str());
    return false;
  }
  recording_ = std::make_unique<TimedRecording>(fps_, settings.media.sampleRate, false);
  recording_->Add(std::move(recorder));
  recording_->Listen();
  // The clock starts only after the recorder is set up, so the set-up time does not appear as a
  // held picture.
  started_ = std::chrono::steady_clock::now();
  path_ = path;
  // Given at time 0, this picture replaces the initial black before any slot is written. Without a
  // frame, black is held until the first pass.
  if (frame) recording_->Frame(0, frame, pitchPx);
  std::fprintf(stderr, "vkmag: recording to %s (Alt+R stops)\n", path.c_str());
  return true;
}

bool WindowRecording::Frame(const uint16_t* frame, int pitchPx) {
  if (!recording_) return true;
  recording_->Frame(Elapsed(), frame, pitchPx);
  if (!recording_->Failed()) return true;
  if (recording_->FellBehind())
    std::fprintf(stderr, "vkmag: the recording could not keep up and stopped\n");
  // A failed recording is stopped in the same way: Seal then pushes nothing, and Complete reports
  // the error.
  Stop();
  return false;
}

void WindowRecording::Stop() {
  if (!recording_) return;
  // Sealing reads the clock and removes the sound listener before ownership moves. After the move
  // recording_ is null, so a new recording can start while this one completes; the thread has its
  // own copy of the path because Start overwrites path_.
  recording_->Seal(Elapsed());
  // Completing waits for the encoder to drain its queue: not on the reader's thread.
  completing_.emplace_back(
      [r = std::shared_ptr<TimedRecording>(std::move(recording_)), path = path_] {
        std::string error;
        if (r->Complete(&error)) {
          std::fprintf(stderr, "vkmag: recording saved to %s\n", path.c_str());
        } else {
          std::fprintf(stderr, "vkmag: %s\n", error.c_str());
        }
      });
}
