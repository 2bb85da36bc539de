/*
 * Passes a fixed set of pictures round between the converting thread and a feeding thread. A
 * picture goes from Free to Queued when handed over, to Sending when the feeding thread picks it
 * up, and back to Free after the send. One mutex guards the states, queue and failure, and one
 * condition variable announces every change. The send itself runs unlocked, so the next picture
 * can be converted meanwhile.
 */
#include "record/codecs/video_feeder.h"

#include <algorithm>

VideoFeeder::~VideoFeeder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  // Run leaves only once the queue is empty, so pictures already given are still sent before they
  // are freed below.
  if (thread_.joinable()) thread_.join();
  for (AVFrame*& p : pictures_) av_frame_free(&p);
}

bool VideoFeeder::Open(const AVCodecContext* encoder, int pictures, Send send) {
  send_ = std::move(send);
  for (int i = 0; i < pictures; ++i) {
    AVFrame* p = av_frame_alloc();
    if (!p) return false;
    pictures_.push_back(p);
    p->format = encoder->pix_fmt;
    p->width = encoder->width;
    p->height = encoder->height;
    if (av_frame_get_buffer(p, 0) < 0) return false;
  }
  states_.assign(pictures_.size(), State::Free);
  // Started last: the thread uses the states and pictures, and an Open that fails earlier leaves
  // no thread to join.
  thread_ = std::thread([this] { Run(); });
  return true;
}

// The picture stays Free until Give, so a second Take before that returns the same one.
AVFrame* VideoFeeder::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  int index = -1;
  changed_.wait(lock, [&] {
    if (failed_) return true;
    auto free = std::find(states_.begin(), states_.end(), State::Free);
    index = free == states_.end() ? -1 : static_cast<int>(free - states_.begin());
    return index >= 0;
  });
  if (failed_) return nullptr;
  AVFrame* picture = pictures_[static_cast<size_t>(index)];
  // An encoder may still hold a reference to the buffers it was handed.
  if (av_frame_make_writable(picture) < 0) {
    failed_ = true;
    error_ = "out of memory";
    return nullptr;
  }
  return picture;
}

bool VideoFeeder::Give(AVFrame* picture, int64_t pts) {
  auto at = std::find(pictures_.begin(), pictures_.end(), picture);
  if (at == pictures_.end()) return false;
  return Hand(static_cast<int>(at - pictures_.begin()), pts);
}

bool VideoFeeder::GiveLastAgain(int64_t pts) {
  if (last_ < 0) return false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The picture may still be queued or in the encoder's hands; stamping it then would change the
    // time of the earlier send.
    changed_.wait(lock,
                  [&] { return failed_ || states_[static_cast<size_t>(last_)] == State::Free; });
  }
  return Hand(last_, pts);
}

bool VideoFeeder::Hand(int index, int64_t pts) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_) return false;
  pictures_[static_cast<size_t>(index)]->pts = pts;
  states_[static_cast<size_t>(index)] = State::Queued;
  queue_.push_back(index);
  last_ = index;
  changed_.notify_all();
  return true;
}

bool VideoFeeder::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] {
    return failed_ ||
           std::all_of(states_.begin(), states_.end(), [](State s) { return s == State::Free; });
  });
  return !failed_;
}

std::string VideoFeeder::Error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void VideoFeeder::Run() {
  for (;;) {
    int index = -1;
    bool failed = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      index = queue_.front();
      queue_.erase(queue_.begin());
      states_[static_cast<size_t>(index)] = State::Sending;
      // Copied under the lock, because the send below is decided without it.
      failed = failed_;
    }
    std::string error;
    // After a failure what is still queued is let go unsent.
    const bool ok = !failed && send_(pictures_[static_cast<size_t>(index)], &error);
    std::lock_guard<std::mutex> lock(mutex_);
    states_[static_cast<size_t>(index)] = State::Free;
    // A picture skipped after a failure also arrives here with ok false, but with an empty error;
    // the test keeps the first reason.
    if (!ok && !failed_) {
      failed_ = true;
      error_ = error;
    }
    changed_.notify_all();
  }
}
