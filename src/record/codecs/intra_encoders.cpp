/*
 * Runs each frame through three stages: Encode places a filled picture on one copy's queue, that
 * copy's thread codes it in Code, and WriteFront hands the finished packet to the sink from the
 * caller's thread. A Pending ties the stages together, owned by pending_ in arrival order and
 * filled in through a raw pointer by whichever thread codes it. One mutex and one condition
 * variable serve both directions, for new work and for finished work. There is no writing thread,
 * so packets move on only while the caller is inside NextPicture, Encode, Repeat or Drain.
 */
#include "record/codecs/intra_encoders.h"

#include <cstring>

extern "C" {
#include <libavutil/dict.h>
}

namespace {
// Three pictures a copy: besides the one being coded and the one waiting for it, one for
// the caller to fill while the file takes a burst of packets (the muxer writes the frames
// before each sound packet together).
constexpr int kPictures = 3;
}  // namespace

// Its destructor frees the context and frames without joining the thread, so the thread must have
// ended before a Worker that started one is destroyed.
struct IntraEncoders::Worker {
  struct Job {
    int picture;
    Pending* pending;
  };
  struct Picture {
    AVFrame* frame = nullptr;
    bool busy = false;  // handed out, waiting or being coded
  };
  AVCodecContext* ctx = nullptr;
  Picture pictures[kPictures];
  std::deque<Job> queue;
  std::thread thread;

  ~Worker() {
    for (Picture& p : pictures) av_frame_free(&p.frame);
    avcodec_free_context(&ctx);
  }
};

IntraEncoders::Pending::~Pending() {
  av_packet_free(&packet);
}

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

// Each copy's thread runs this loop until quit_ is set; jobs still queued at that moment are
// dropped, so Drain has to come first if they matter. The lock is released while coding, which
// lets the caller and the other copies go on.
void IntraEncoders::Code(IntraEncoders* self, Worker* w) {
  for (;;) {
    Worker::Job job{};
    {
      std::unique_lock<std::mutex> lock(self->mutex_);
      self->changed_.wait(lock, [&] { return !w->queue.empty() || self->quit_; });
      if (self->quit_) return;
      job = w->queue.front();
      w->queue.pop_front();
    }
    int rc = avcodec_send_frame(w->ctx, w->pictures[job.picture].frame);
    // One frame in must give one packet out at once. An encoder that delays its output would
    // return EAGAIN here, and that counts as a failure like any other negative code.
    if (rc >= 0) rc = avcodec_receive_packet(w->ctx, job.pending->packet);
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      // The packet and any error belong to the caller's thread once it sees done under the mutex;
      // this thread does not touch the Pending again afterwards.
      job.pending->done = true;
      if (rc < 0) job.pending->error = "the encoder failed: " + AvErrorText(rc);
      w->pictures[job.picture].busy = false;
    }
    self->changed_.notify_all();
  }
}

IntraEncoders::IntraEncoders() = default;

IntraEncoders::~IntraEncoders() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  // The threads are joined before pending_ and workers_ are cleared, because a running job still
  // writes through its Pending pointer and reads its copy's picture.
  for (auto& w : workers_)
    if (w->thread.joinable()) w->thread.join();
  pending_.clear();
  workers_.clear();
  av_packet_free(&last_);
}

bool IntraEncoders::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool IntraEncoders::Open(const AVCodec* codec, const AVCodecContext* model,
                         const AVDictionary* options, int count, int threadsEach, Sink sink,
                         Finish finish) {
  sink_ = std::move(sink);
  finish_ = std::move(finish);
  last_ = av_packet_alloc();
  if (!last_) return Fail("out of memory");
  count = std::max(count, 1);
  // Every picture's frame and one more a copy: a copy that has coded all its pictures while
  // an older frame is still being coded elsewhere may go on.
  mostPending_ = static_cast<size_t>(count) * (kPictures + 1);
  for (int i = 0; i < count; ++i) {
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
    // Slice threads work within one frame and add no delay, whereas frame threads would hold
    // packets back and break the one-in, one-out exchange in Code.
    c->thread_type = FF_THREAD_SLICE;
    AVDictionary* opts = nullptr;
    // avcodec_open2 consumes the entries it recognises, so each copy gets a dictionary of its own
    // and the caller's stays whole for the next one.
    av_dict_copy(&opts, options, 0);
    const int rc = avcodec_open2(c, codec, &opts);
    av_dict_free(&opts);
    if (rc < 0) return Fail("cannot start the video encoder: " + AvErrorText(rc));
    for (Worker::Picture& p : w->pictures) {
      p.frame = av_frame_alloc();
      if (!p.frame) return Fail("out of memory");
      p.frame->format = c->pix_fmt;
      p.frame->width = c->width;
      p.frame->height = c->height;
      if (av_frame_get_buffer(p.frame, 0) < 0) return Fail("out of memory");
    }
    w->thread = std::thread(Code, this, w.get());
    workers_.push_back(std::move(w));
  }
  return true;
}

// False means either that nothing can be written yet or that a failure is kept in error_, so
// callers that loop on it check error_ afterwards. A repeat at the front needs no waiting: every
// frame before it has already been written, which makes last_ its predecessor.
bool IntraEncoders::WriteFront(bool wait) {
  if (pending_.empty() || !error_.empty()) return false;
  Pending& front = *pending_.front();
  AVPacket* out = nullptr;
  if (!front.repeat) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!front.done && !wait) return false;
      changed_.wait(lock, [&] { return front.done; });
    }
    if (!front.error.empty()) return Fail(front.error);
    if (finish_ && !finish_(front.packet)) return Fail("cannot complete a coded frame");
    // The reference is taken after finish_ has run, so a repeat carries the completed bytes, and
    // before the sink, which may empty the packet it is given.
    av_packet_unref(last_);
    if (av_packet_ref(last_, front.packet) < 0) return Fail("out of memory");
    out = front.packet;
  } else {
    if (!last_->data) return Fail("no picture to repeat");
    out = av_packet_alloc();
    if (!out || av_packet_ref(out, last_) < 0) {
      av_packet_free(&out);
      return Fail("out of memory");
    }
    out->pts = out->dts = front.pts;
  }
  // The entry leaves the queue before the sink runs, but written keeps it alive to the end of the
  // function, since out may be its packet.
  const std::unique_ptr<Pending> written = std::move(pending_.front());
  pending_.pop_front();
  const bool ok = sink_(out);
  av_packet_unref(out);
  if (written->repeat) av_packet_free(&out);
  return ok ? true : Fail("cannot write the video");
}

bool IntraEncoders::FindFreePicture(Worker** worker, int* picture) const {
  int best = -1;
  for (const auto& w : workers_) {
    // Its work: the pictures handed to it and not yet coded.
    int assigned = 0;
    for (const Worker::Picture& p : w->pictures) assigned += p.busy ? 1 : 0;
    for (int i = 0; i < kPictures; ++i) {
      if (w->pictures[i].busy) continue;
      // The encoder keeps the last picture it coded until it codes the next: drawing into
      // that one would need new buffers, so it is taken only when no other is free. Among
      // the rest, the copy with the least work.
      const int held = av_frame_is_writable(w->pictures[i].frame) ? 0 : 1;
      // With three pictures a copy and at least one free, assigned is at most 2, so a held
      // picture's 4 outweighs any workload. A free picture on a copy with two busy scores 2 and
      // beats a held one on an idle copy, which scores 4. Ties keep the first found.
      const int score = held * (kPictures + 1) + assigned;
      if (best < 0 || score < best) {
        best = score;
        *worker = w.get();
        *picture = i;
      }
    }
  }
  return best >= 0;
}

uint8_t* IntraEncoders::NextPicture(int* bytesPerRow) {
  if (!error_.empty() || workers_.empty()) return nullptr;
  while (!nextWorker_) {
    while (WriteFront(false)) {
    }
    if (!error_.empty()) return nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    Worker* w = nullptr;
    int index = -1;
    auto canTake = [&] { return pending_.size() < mostPending_ && FindFreePicture(&w, &index); };
    // There are two reasons to wake: a picture can be taken, or the oldest frame is coded and
    // writing it makes room in pending_. In the second case the outer loop goes round again and
    // WriteFront does the writing without the lock.
    changed_.wait(lock, [&] { return canTake() || (!pending_.empty() && pending_.front()->done); });
    if (canTake()) {
      w->pictures[index].busy = true;
      nextWorker_ = w;
      nextPicture_ = index;
    }
  }
  AVFrame* frame = nextWorker_->pictures[nextPicture_].frame;
  // The encoder may still hold the buffers of the picture it coded last: the frame is
  // drawn afresh, so it gets new ones rather than a copy of those.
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
  *bytesPerRow = frame->linesize[0];
  return frame->data[0];
}

bool IntraEncoders::Encode(const uint8_t* pixels, int bytesPerRow, int64_t pts) {
  int pitch = 0;
  uint8_t* picture = NextPicture(&pitch);
  if (!picture) return false;
  Worker* w = nextWorker_;
  const int index = nextPicture_;
  nextWorker_ = nullptr;
  nextPicture_ = -1;
  AVFrame* frame = w->pictures[index].frame;
  // Whole source rows are copied, so bytesPerRow must not exceed the frame's own pitch.
  if (pixels != picture)
    for (int y = 0; y < frame->height; ++y)
      std::memcpy(picture + static_cast<ptrdiff_t>(y) * pitch,
                  pixels + static_cast<ptrdiff_t>(y) * bytesPerRow,
                  static_cast<size_t>(bytesPerRow));
  frame->pts = pts;
  auto pending = std::make_unique<Pending>();
  pending->pts = pts;
  pending->packet = av_packet_alloc();
  if (!pending->packet) return Fail("out of memory");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The thread may finish this job before the entry reaches pending_. That is harmless, because
    // moving the unique_ptr leaves the Pending at the same address.
    w->queue.push_back({index, pending.get()});
  }
  pending_.push_back(std::move(pending));
  changed_.notify_all();
  while (WriteFront(false)) {
  }
  return error_.empty();
}

bool IntraEncoders::Repeat(int64_t pts) {
  if (!error_.empty()) return false;
  auto pending = std::make_unique<Pending>();
  // No copy is involved: the entry only marks a place in the order, and WriteFront builds its
  // packet when its turn comes.
  pending->repeat = true;
  pending->pts = pts;
  pending_.push_back(std::move(pending));
  while (WriteFront(false)) {
  }
  return error_.empty();
}

bool IntraEncoders::Drain() {
  while (!pending_.empty())
    if (!WriteFront(true)) return false;
  return error_.empty();
}
