/*
 * Copies frames and sound into one queue on the caller's thread and encodes them in the same order
 * on a second thread. Push admits items by their byte count, Run takes them off and Encode writes
 * them. Both Finish and Abandon end the thread with an item marked `end` and join it before they
 * complete or abandon the writer, so the two threads never use the writer at once. The slot and
 * sound counts belong to the caller's thread and need no lock.
 */
#include "record/recorder.h"

#include <algorithm>

std::unique_ptr<Recorder> Recorder::Start(const RecordSettings& settings, std::string* error) {
  std::unique_ptr<Recorder> r(new Recorder(settings));
  r->writer_ = MediaWriter::Open(settings.media, error);
  if (!r->writer_) return nullptr;
  // The writer is in place before the thread that uses it starts. The raw pointer stays valid
  // because the destructor joins the thread.
  r->thread_ = std::thread([p = r.get()] { p->Run(); });
  return r;
}

Recorder::~Recorder() {
  Abandon();
}

bool Recorder::Failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

bool Recorder::Push(Item item, bool wait) {
  // Slots cost nothing here. A 640x480 frame is 614,400 bytes, so with the default 16,777,216 a
  // 28th waiting frame finds no room.
  const size_t bytes = item.frame.size() * 2 + item.sound.size() * 2;
  std::unique_lock<std::mutex> lock(mutex_);
  if (failed_ || stopping_) return false;
  // One item always fits, however large, so a queue of any bound moves.
  auto room = [&] { return queue_.empty() || queuedBytes_ + bytes <= settings_.queueBytes; };
  if (!room()) {
    if (!wait) return false;
    changed_.wait(lock, [&] { return room() || failed_; });
    if (failed_) return false;
  }
  queuedBytes_ += bytes;
  queue_.push_back(std::move(item));
  changed_.notify_all();
  return true;
}

bool Recorder::PushFrame(const uint16_t* pixels, int pitchPx, int slots, bool wait) {
  if (!HasVideo() || slots <= 0) return !Failed();
  Item item;
  item.frame.resize(static_cast<size_t>(kSourceWidth) * kSourceHeight);
  for (int y = 0; y < kSourceHeight; ++y)
    std::copy(pixels + static_cast<size_t>(y) * pitchPx,
              pixels + static_cast<size_t>(y) * pitchPx + kSourceWidth,
              item.frame.begin() + static_cast<size_t>(y) * kSourceWidth);
  item.slots = slots;
  if (!Push(std::move(item), wait)) return false;
  // Counted only once accepted, so a refused frame does not lengthen the sound that Finish pads.
  slots_ += static_cast<uint64_t>(slots);
  return true;
}

bool Recorder::PushSound(const int16_t* samples, size_t frames, bool wait) {
  if (frames == 0) return !Failed();
  Item item;
  item.sound.assign(samples, samples + frames * 2);
  if (!Push(std::move(item), wait)) return false;
  soundFrames_ += frames;
  return true;
}

void Recorder::Run() {
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return !queue_.empty(); });
      item = std::move(queue_.front());
      queue_.pop_front();
      // Room is freed when the item is taken, so the one being encoded is not counted.
      queuedBytes_ -= item.frame.size() * 2 + item.sound.size() * 2;
      changed_.notify_all();
    }
    if (item.end) return;
    Encode(item);
  }
}

void Recorder::Encode(Item& item) {
  bool ok = true;
  if (!item.frame.empty()) {
    const int w = settings_.media.width, h = settings_.media.height;
    const PixelRect rect = PictureRect(settings_.mode, w, h, kSourceWidth, kSourceHeight);
    // FFmpeg's BGR0: blue in the lowest byte, the fourth byte unused.
    const PixelLayout layout{16, 8, 0, 0};
    // Straight into the encoder's picture when it takes our pixels as they are.
    int pitch = 0;
    uint32_t* into = writer_->VideoBuffer(&pitch);
    if (!into) {
      scaled_.resize(static_cast<size_t>(w) * h);
      into = scaled_.data();
      pitch = w * 4;
    }
    scaler_.Scale(item.frame.data(), kSourceWidth, kSourceHeight, kSourceWidth, into, pitch, w, h,
                  rect, settings_.mode, layout);
    ok = writer_->WriteVideo(into);
    // WriteVideo filled the first slot: a frame of 3 slots is written once and repeated twice.
    for (int i = 1; i < item.slots && ok; ++i) ok = writer_->RepeatVideo();
  }
  if (ok && !item.sound.empty()) ok = writer_->WriteAudio(item.sound.data(), item.sound.size() / 2);
  if (!ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first failure sets the reason. The thread goes on emptying the queue, and the
    // notify wakes a push waiting for room.
    if (!failed_) error_ = writer_->Error();
    failed_ = true;
    changed_.notify_all();
  }
}

bool Recorder::Finish(std::string* error) {
  if (finished_) return false;
  // For example, 90 slots at 60 fps and 44,100 Hz want 66,150 sound frames; with 60,000 pushed,
  // 6,150 of silence follow. The silence goes through the queue like other sound, so it must come
  // before stopping_ is set.
  if (HasVideo() && !Failed()) {
    // The sound ends with the last frame: what the clock had not reached yet is silence.
    const uint64_t want = slots_ * static_cast<uint64_t>(settings_.media.sampleRate) /
                          static_cast<uint64_t>(settings_.media.fps);
    std::vector<int16_t> silence(8192 * 2, 0);
    while (soundFrames_ < want) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(want - soundFrames_, 8192));
      if (!PushSound(silence.data(), n, true)) break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    Item end;
    end.end = true;
    // Queued directly, since Push refuses once stopping_ is set; it holds no bytes, so the count
    // stays right.
    queue_.push_back(std::move(end));
    changed_.notify_all();
  }
  thread_.join();
  finished_ = true;
  // With the thread joined, failed_ and error_ can be read without the lock.
  bool ok = !failed_ && writer_->Finish();
  if (!ok) {
    std::string why = failed_ ? error_ : writer_->Error();
    writer_->Abandon();
    if (error) *error = why;
  }
  return ok;
}

void Recorder::Abandon() {
  if (finished_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Dropping what waits means the join below lasts no longer than the item already being
    // encoded.
    queue_.clear();
    queuedBytes_ = 0;
    Item end;
    end.end = true;
    queue_.push_back(std::move(end));
    changed_.notify_all();
  }
  // When Start fails to open a writer, the destructor comes here with neither a thread nor a
  // writer.
  if (thread_.joinable()) thread_.join();
  finished_ = true;
  if (writer_) writer_->Abandon();
}
