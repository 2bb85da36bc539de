#include "record/codecs/intra_encoders.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/dict.h>
}

struct IntraEncoders::Worker {
  AVCodecContext* ctx = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  bool busy = false;  // a frame is being coded
  bool done = false;  // its packet (or error) waits to be taken
  bool quit = false;
  std::string error;

  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      quit = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
    av_packet_free(&packet);
    av_frame_free(&frame);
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
    {
      std::unique_lock<std::mutex> lock(w->mutex);
      w->changed.wait(lock, [&] { return w->busy || w->quit; });
      if (w->quit) return;
    }
    std::string error;
    int rc = avcodec_send_frame(w->ctx, w->frame);
    if (rc >= 0) rc = avcodec_receive_packet(w->ctx, w->packet);
    if (rc < 0) error = "the encoder failed: " + AvErrorText(rc);
    {
      std::lock_guard<std::mutex> lock(w->mutex);
      w->busy = false;
      w->done = true;
      w->error = error;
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
    w->frame = av_frame_alloc();
    w->packet = av_packet_alloc();
    if (!w->ctx || !w->frame || !w->packet) return Fail("out of memory");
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
    w->frame->format = c->pix_fmt;
    w->frame->width = c->width;
    w->frame->height = c->height;
    if (av_frame_get_buffer(w->frame, 0) < 0) return Fail("out of memory");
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
    std::unique_lock<std::mutex> lock(w->mutex);
    if (!w->done && !wait) return false;
    w->changed.wait(lock, [&] { return w->done; });
    w->done = false;
    if (!w->error.empty()) return Fail(w->error);
    av_packet_unref(last_);
    if (av_packet_ref(last_, w->packet) < 0) return Fail("out of memory");
    out = w->packet;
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
  if (!front.worker) av_packet_free(&out);
  return ok ? true : Fail("cannot write the video");
}

bool IntraEncoders::Encode(const uint8_t* pixels, int bytesPerRow, int64_t pts) {
  if (!error_.empty() || workers_.empty()) return false;
  Worker* w = workers_[next_].get();
  next_ = (next_ + 1) % workers_.size();
  // Its last frame's packet, and every one before it, leave before it takes another.
  auto holds = [&] {
    return std::any_of(pending_.begin(), pending_.end(),
                       [&](const Pending& p) { return p.worker == w; });
  };
  while (holds())
    if (!WriteFront(true)) return false;
  if (av_frame_make_writable(w->frame) < 0) return Fail("out of memory");
  for (int y = 0; y < w->frame->height; ++y)
    std::memcpy(w->frame->data[0] + static_cast<ptrdiff_t>(y) * w->frame->linesize[0],
                pixels + static_cast<ptrdiff_t>(y) * bytesPerRow, static_cast<size_t>(bytesPerRow));
  w->frame->pts = pts;
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->busy = true;
  }
  w->changed.notify_all();
  pending_.push_back({w, pts});
  while (WriteFront(false)) {
  }
  return error_.empty();
}

bool IntraEncoders::Repeat(int64_t pts) {
  if (!error_.empty()) return false;
  pending_.push_back({nullptr, pts});
  while (WriteFront(false)) {
  }
  return error_.empty();
}

bool IntraEncoders::Drain() {
  while (!pending_.empty())
    if (!WriteFront(true)) return false;
  return error_.empty();
}
