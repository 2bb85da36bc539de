// Several copies of one intra-only video encoder (each frame coded alone, as FFV1 with one
// frame a group), each on a thread of its own. One encoder's slices keep only a few cores
// busy at 640x480; whole frames in parallel keep them all busy. Copies opened with the same
// settings give the same packet for the same picture, so the file depends neither on how
// many there are nor on which of them codes which frame.
//
// Each frame goes to whichever copy is free first, so a copy that drew a slow picture holds
// up no other. Each copy has a few pictures, to code one while the caller fills another; a
// picture is free again as soon as it is coded, and its packet waits apart for its turn in
// the file, so a copy never waits for the file or for a slower copy. The packets leave
// through the sink in the order their frames came in, on the caller's thread, each first
// completed by `finish`, where work that would hold up a copy can go. A repeated picture is its
// predecessor's packet again. Memory is bounded: a frame waits for a free picture and for room
// among the packets not yet written, writing the oldest meanwhile.
//
// Not thread-safe: one thread calls everything. A failure (the encoder's, the finishing's
// or the sink's) is kept; every later call returns false and Error() says why.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

// FFmpeg's words for one of its error codes.
std::string AvErrorText(int code);

class IntraEncoders {
 public:
  // Receives a packet with its timestamps in the encoder's time base; false on failure.
  using Sink = std::function<bool(AVPacket*)>;
  // Completes a coded packet before it is written, on the caller's thread (once a coded
  // frame: a repeat reuses the result); false when it cannot.
  using Finish = std::function<bool(AVPacket*)>;

  IntraEncoders();
  ~IntraEncoders();
  IntraEncoders(const IntraEncoders&) = delete;
  IntraEncoders& operator=(const IntraEncoders&) = delete;

  // `model` is an opened context of `codec` whose settings the copies take, with `options`;
  // each copy codes its frame's slices on `threadsEach` threads.
  bool Open(const AVCodec* codec, const AVCodecContext* model, const AVDictionary* options,
            int count, int threadsEach, Sink sink, Finish finish = nullptr);
  // The picture the next Encode codes, for the caller to draw into (rows `bytesPerRow`
  // apart): it waits for a free one, writing the packets before it meanwhile. Null after
  // a failure.
  uint8_t* NextPicture(int* bytesPerRow);
  // `pixels`: width x height pixels of the model's (packed) format, row after row, or
  // NextPicture's picture, which is coded as it is.
  bool Encode(const uint8_t* pixels, int bytesPerRow, int64_t pts);
  bool Repeat(int64_t pts);
  // Writes every packet still waiting.
  bool Drain();
  const std::string& Error() const { return error_; }

 private:
  struct Worker;
  // A frame on its way to the file, in the order frames came in.
  struct Pending {
    bool repeat = false;  // the packet before it again
    int64_t pts = 0;
    AVPacket* packet = nullptr;  // the coded frame, once `done`
    bool done = false;
    std::string error;  // of a frame whose coding failed
    ~Pending();
  };
  bool Fail(const std::string& why);
  // Writes the oldest frame's packet; with `wait`, waits for it to be done.
  bool WriteFront(bool wait);
  // A free picture, preferring one the encoder no longer holds, then the copy with the
  // least work; false when none is free. Called with `mutex_` held.
  bool FindFreePicture(Worker** worker, int* picture) const;
  static void Code(IntraEncoders* self, Worker* w);

  std::vector<std::unique_ptr<Worker>> workers_;
  // Guards what the copies' threads share with the caller: the pictures' states, the
  // copies' queues, `quit_`, and `done`, `packet` and `error` of a pending frame.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool quit_ = false;
  Worker* nextWorker_ = nullptr;  // the picture NextPicture handed out, until Encode
  int nextPicture_ = -1;
  std::deque<std::unique_ptr<Pending>> pending_;
  size_t mostPending_ = 0;
  AVPacket* last_ = nullptr;
  Sink sink_;
  Finish finish_;
  std::string error_;
};
