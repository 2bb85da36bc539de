/*
 * Turns frames stamped with a clock into a constant-rate run of slots and hands pictures and sound
 * to the recorders. Frame keeps a copy of the newest picture, and HoldLastUntil writes it out only
 * once it is known how far it lasts, so the recorders lag behind what was presented. Sound arrives
 * through TakeSound, waits in a buffer under the mutex, and leaves with FlushSound. After the
 * first failure nothing more is pushed. Seal must come before Complete, which empties the recorder
 * list.
 */
#include "record/timed_recording.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/ims.h"

TimedRecording::TimedRecording(int fps, int sampleRate, bool waitForRoom)
    : fps_(fps > 0 ? fps : 60), sampleRate_(sampleRate), wait_(waitForRoom) {
  started_ = lastShown_ = std::chrono::steady_clock::now();
  // Until the first picture the screen is black, and that is what the file shows too.
  last_.assign(static_cast<size_t>(Recorder::kSourceWidth) * Recorder::kSourceHeight, 0);
}

TimedRecording::~TimedRecording() {
  Abandon();
}

void TimedRecording::Add(std::unique_ptr<Recorder> recorder) {
  recorders_.push_back(std::move(recorder));
}

void TimedRecording::Listen() {
  listening_ = true;
  // The listener holds a bare pointer to this object, so it has to be removed before the object
  // goes; the destructor does that through Abandon.
  ImsSetListener([this](const int16_t* frames, size_t count) { TakeSound(frames, count); });
}

void TimedRecording::StopListening() {
  if (!listening_) return;
  listening_ = false;
  ImsSetListener(nullptr);
}

void TimedRecording::ShowProgress(bool on, int expectedFrames) {
  progress_ = on && isatty(STDERR_FILENO);
  expected_ = expectedFrames;
}

uint64_t TimedRecording::SlotAt(uint64_t clockUs) const {
  // The first slot that starts at or after the moment: a frame is never shown early.
  const uint64_t scaled = clockUs * static_cast<uint64_t>(fps_);
  // Adding 999999 rounds up. At 60 fps, 16666 us scales to 999960 and gives slot 1, while 16667 us
  // scales to 1000020, just past the start of slot 1, and gives slot 2.
  return (scaled + 999999u) / 1000000u;
}

void TimedRecording::HoldLastUntil(uint64_t slot) {
  // The slot count never goes back: a slot already handed over cannot be taken again. With 10
  // slots written, slot 13 pushes the last picture 3 times and slot 10 pushes nothing.
  if (slot <= slots_ || failed_) return;
  const int count = static_cast<int>(slot - slots_);
  for (auto& r : recorders_) {
    if (!r->HasVideo()) continue;
    if (!r->PushFrame(last_.data(), Recorder::kSourceWidth, count, wait_)) {
      failed_ = true;
      // A refused push from a recorder that has not itself failed means there was no room in its
      // queue.
      fellBehind_ = !r->Failed();
    }
  }
  slots_ = slot;
}

void TimedRecording::TakeSound(const int16_t* frames, size_t count) {
  std::lock_guard<std::mutex> lock(soundMutex_);
  // A sound frame is two samples, one for each channel, hence the doubling here and the halving in
  // FlushSound.
  sound_.insert(sound_.end(), frames, frames + count * 2);
}

void TimedRecording::FlushSound() {
  std::vector<int16_t> sound;
  {
    std::lock_guard<std::mutex> lock(soundMutex_);
    // Swapping keeps the lock short: the pushes below may wait for the encoder, and TakeSound must
    // not be held up meanwhile.
    sound.swap(sound_);
  }
  if (sound.empty() || failed_) return;
  for (auto& r : recorders_) {
    if (!r->PushSound(sound.data(), sound.size() / 2, wait_)) {
      failed_ = true;
      fellBehind_ = !r->Failed();
    }
  }
}

bool TimedRecording::SameAsLast(const uint16_t* pixels, int pitchPx) const {
  // Rows are compared one by one because the source may have a wider pitch, while the kept copy is
  // packed.
  for (int y = 0; y < Recorder::kSourceHeight; ++y)
    if (!std::equal(pixels + static_cast<size_t>(y) * pitchPx,
                    pixels + static_cast<size_t>(y) * pitchPx + Recorder::kSourceWidth,
                    last_.begin() + static_cast<size_t>(y) * Recorder::kSourceWidth))
      return false;
  return true;
}

void TimedRecording::Frame(uint64_t clockUs, const uint16_t* pixels, int pitchPx) {
  if (failed_) return;
  const uint64_t slot = SlotAt(clockUs);
  // Most passes show what the last one did: that picture's slots are handed over together
  // when it changes, or every half second, so the muxer never holds much sound waiting
  // for the picture.
  const bool same = SameAsLast(pixels, pitchPx);
  // A frame that came before the previous one's slot began replaces it (the window's clock
  // can do that; the virtual clock cannot).
  if (!same || slot >= slots_ + static_cast<uint64_t>(fps_ / 2 + 1)) HoldLastUntil(slot);
  ImsCatchUp();
  // The held slots have to be pushed before the copy below, or the old picture's time would be
  // filled with the new one.
  FlushSound();
  if (!same)
    for (int y = 0; y < Recorder::kSourceHeight; ++y)
      std::copy(pixels + static_cast<size_t>(y) * pitchPx,
                pixels + static_cast<size_t>(y) * pitchPx + Recorder::kSourceWidth,
                last_.begin() + static_cast<size_t>(y) * Recorder::kSourceWidth);
  ++presented_;
  for (auto& r : recorders_)
    if (r->Failed()) failed_ = true;
  Progress(false);
}

bool TimedRecording::Finish(uint64_t clockUs, std::string* error) {
  Seal(clockUs);
  return Complete(error);
}

void TimedRecording::Seal(uint64_t clockUs) {
  // Catching up comes before the listener is removed, so that sound delivered by this call is
  // still taken.
  ImsCatchUp();
  StopListening();
  if (!failed_) {
    // At least one more slot is written, so the last picture is in the file even if it arrived at
    // the very end: with 10 slots written and the clock also at slot 10, it is held until 11.
    HoldLastUntil(std::max(SlotAt(clockUs), slots_ + 1));
    FlushSound();
    // After the sound kit closed, the clock still ran on in silence.
    const uint64_t heard = clockUs * static_cast<uint64_t>(sampleRate_) / 1000000u;
    // Each recorder is topped up by its own count. At 44100 Hz a clock of 1.5 s asks for 66150
    // frames; a recorder holding 66000 gets 150 frames of silence, which is 300 samples.
    for (auto& r : recorders_) {
      const uint64_t have = r->SoundFrames();
      if (have < heard) {
        std::vector<int16_t> silence((heard - have) * 2, 0);
        if (!r->PushSound(silence.data(), silence.size() / 2, wait_)) failed_ = true;
      }
    }
  }
  Progress(true);
}

bool TimedRecording::Complete(std::string* error) {
  bool ok = true;
  for (auto& r : recorders_) {
    std::string why;
    if (!r->Finish(&why)) {
      // Only the first failure is reported, but the remaining recorders are still finished.
      if (ok && error) *error = "cannot record to " + r->Path() + ": " + why;
      ok = false;
    }
  }
  recorders_.clear();
  return ok;
}

void TimedRecording::Abandon() {
  StopListening();
  for (auto& r : recorders_) r->Abandon();
  recorders_.clear();
}

std::string TimedRecording::Paths() const {
  std::string all;
  for (const auto& r : recorders_) all += (all.empty() ? "" : ", ") + r->Path();
  return all;
}

void TimedRecording::Progress(bool last) {
  if (!progress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!last && now - lastShown_ < std::chrono::milliseconds(250)) return;
  lastShown_ = now;
  const double wall = std::chrono::duration<double>(now - started_).count();
  const double video = static_cast<double>(slots_) / fps_;
  const double speed = wall > 0 ? video / wall : 0;
  char left[48] = "";
  // The estimate assumes the remaining frames take as long as those so far: 100 of 400 frames in
  // 10 s leaves 10 * 300 / 100 = 30 s.
  if (!last && expected_ > presented_ && presented_ > 0)
    std::snprintf(left, sizeof(left), ", about %.0f s left",
                  wall * (expected_ - presented_) / presented_);
  std::fprintf(stderr, "\rrecording: %llu frames, %.1f s of video, %.1fx real time%s\033[K%s",
               static_cast<unsigned long long>(slots_), video, speed, left, last ? "\n" : "");
  std::fflush(stderr);
}
