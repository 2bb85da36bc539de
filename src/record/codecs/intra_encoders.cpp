#include "record/codecs/intra_encoders.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/dict.h>
}

namespace {
constexpr int kPictures = 2;
}

struct IntraEncoders::Worker {
  enum class State { Free, Queued, Done };
  struct Picture {
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    State state = State::Free;
    std::string error;  // of a Done picture whose coding failed
  };
  AVCodecContext* ctx = nullptr;
  Picture pictures[kPictures];
  std::deque<int> queue;  // Queued pictures, oldest first
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  bool quit = false;

  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      quit = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
    for (Picture& p : pictures) {
      av_packet_free(&p.packet);
      av_frame_free(&p.frame);
    }
    avcodec_free_context(&ctx);
  }
};

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

void IntraEncoders::Run(Worker* w) {
  for (;;) {
    int index = 0;
    {
      std::unique_lock<std::mutex> lock(w->mutex);
      w->changed.wait(lock, [&] { return !w->queue.empty() || w->quit; });
      if (w->quit) return;
      index = w->queue.front();
      w->queue.pop_front();
    }
    Worker::Picture& p = w->pictures[index];
    std::string error;
    int rc = avcodec_send_frame(w->ctx, p.frame);
    if (rc >= 0) rc = avcodec_receive_packet(w->ctx, p.packet);
    if (rc < 0) error = "the encoder failed: " + AvErrorText(rc);
    {
      std::lock_guard<std::mutex> lock(w->mutex);
      p.state = Worker::State::Done;
      p.error = error;
    }
    w->changed.notify_all();
  }
}

IntraEncoders::IntraEncoders() = default;

IntraEncoders::~IntraEncoders() {
  workers_.clear();
  av_packet_free(&last_);
}

bool IntraEncoders::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool IntraEncoders::Open(const AVCodec* codec, const AVCodecContext* model,
                         const AVDictionary* options, int count, int threadsEach, Sink sink) {
  sink_ = std::move(sink);
  last_ = av_packet_alloc();
  if (!last_) return Fail("out of memory");
  for (int i = 0; i < std::max(count, 1); ++i) {
    auto w = std::make_unique<Worker>();
    w->ctx = avcodec_alloc_context3(codec);
    if (!w->ctx) return Fail("out of memory");
    AVCodecContext* c = w->ctx;
    c->width = model->width;
    c->height = model->height;
    c->pix_fmt = model->pix_fmt;
    c->time_base = model->time_base;
    c->framerate = model->framerate;
    c->sample_aspect_ratio = model->sample_aspect_ratio;
    c->flags = model->flags;
    c->gop_size = model->gop_size;
    c->color_range = model->color_range;
    c->colorspace = model->colorspace;
    c->color_primaries = model->color_primaries;
    c->color_trc = model->color_trc;
    c->thread_count = std::max(threadsEach, 1);
    c->thread_type = FF_THREAD_SLICE;
    AVDictionary* opts = nullptr;
    av_dict_copy(&opts, options, 0);
    const int rc = avcodec_open2(c, codec, &opts);
    av_dict_free(&opts);
    if (rc < 0) return Fail("cannot start the video encoder: " + AvErrorText(rc));
    for (Worker::Picture& p : w->pictures) {
      p.frame = av_frame_alloc();
      p.packet = av_packet_alloc();
      if (!p.frame || !p.packet) return Fail("out of memory");
      p.frame->format = c->pix_fmt;
      p.frame->width = c->width;
      p.frame->height = c->height;
      if (av_frame_get_buffer(p.frame, 0) < 0) return Fail("out of memory");
    }
    w->thread = std::thread(Run, w.get());
    workers_.push_back(std::move(w));
  }
  return true;
}

bool IntraEncoders::WriteFront(bool wait) {
  if (pending_.empty() || !error_.empty()) return false;
  const Pending front = pending_.front();
  AVPacket* out = nullptr;
  if (front.worker) {
    Worker* w = front.worker;
    Worker::Picture& p = w->pictures[front.picture];
    {
      std::unique_lock<std::mutex> lock(w->mutex);
      if (p.state != Worker::State::Done && !wait) return false;
      w->changed.wait(lock, [&] { return p.state == Worker::State::Done; });
    }
    if (!p.error.empty()) return Fail(p.error);
    av_packet_unref(last_);
    if (av_packet_ref(last_, p.packet) < 0) return Fail("out of memory");
    out = p.packet;
  } else {
    if (!last_->data) return Fail("no picture to repeat");
    out = av_packet_alloc();
    if (!out || av_packet_ref(out, last_) < 0) {
      av_packet_free(&out);
      return Fail("out of memory");
    }
    out->pts = out->dts = front.pts;
  }
  pending_.pop_front();
  const bool ok = sink_(out);
  av_packet_unref(out);
  if (front.worker) {
    // Only this thread moves a picture out of Done.
    std::lock_guard<std::mutex> lock(front.worker->mutex);
    front.worker->pictures[front.picture].state = Worker::State::Free;
  } else {
    av_packet_free(&out);
  }
  return ok ? true : Fail("cannot write the video");
}

uint8_t* IntraEncoders::NextPicture(int* bytesPerRow) {
  if (!error_.empty() || workers_.empty()) return nullptr;
  Worker* w = workers_[next_].get();
  if (nextPicture_ < 0) {
    // A free picture of its copy; else the packets up to its oldest leave first.
    auto freePicture = [&] {
      std::lock_guard<std::mutex> lock(w->mutex);
      for (int i = 0; i < kPictures; ++i)
        if (w->pictures[i].state == Worker::State::Free) return i;
      return -1;
    };
    int index = freePicture();
    while (index < 0) {
      if (!WriteFront(true)) return nullptr;
      index = freePicture();
    }
    // The encoder may still hold the buffers of the picture it coded last: the frame is
    // drawn afresh, so it gets new ones rather than a copy of those.
    AVFrame* frame = w->pictures[index].frame;
    if (!av_frame_is_writable(frame)) {
      const int format = frame->format, width = frame->width, height = frame->height;
      av_frame_unref(frame);
      frame->format = format;
      frame->width = width;
      frame->height = height;
      if (av_frame_get_buffer(frame, 0) < 0) {
        Fail("out of memory");
        return nullptr;
      }
    }
    nextPicture_ = index;
  }
  AVFrame* frame = w->pictures[nextPicture_].frame;
  *bytesPerRow = frame->linesize[0];
  return frame->data[0];
}

bool IntraEncoders::Encode(const uint8_t* pixels, int bytesPerRow, int64_t pts) {
  int pitch = 0;
  uint8_t* picture = NextPicture(&pitch);
  if (!picture) return false;
  Worker* w = workers_[next_].get();
  const int index = nextPicture_;
  nextPicture_ = -1;
  next_ = (next_ + 1) % workers_.size();
  AVFrame* frame = w->pictures[index].frame;
  if (pixels != picture)
    for (int y = 0; y < frame->height; ++y)
      std::memcpy(picture + static_cast<ptrdiff_t>(y) * pitch,
                  pixels + static_cast<ptrdiff_t>(y) * bytesPerRow,
                  static_cast<size_t>(bytesPerRow));
  frame->pts = pts;
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->pictures[index].state = Worker::State::Queued;
    w->queue.push_back(index);
  }
  w->changed.notify_all();
  pending_.push_back({w, index, pts});
  while (WriteFront(false)) {
  }
  return error_.empty();
}

bool IntraEncoders::Repeat(int64_t pts) {
  if (!error_.empty()) return false;
  pending_.push_back({nullptr, 0, pts});
  while (WriteFront(false)) {
  }
  return error_.empty();
}

bool IntraEncoders::Drain() {
  while (!pending_.empty())
    if (!WriteFront(true)) return false;
  return error_.empty();
}
