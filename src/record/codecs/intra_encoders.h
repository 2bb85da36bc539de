// Several copies of one intra-only video encoder (each frame coded alone, as FFV1 with one
// frame a group), each on a thread of its own, taking the frames in turn. One encoder's
// slices keep only a few cores busy at 640x480; whole frames in parallel keep them all
// busy. Copies opened with the same settings give the same packet for the same picture, so
// the file does not depend on how many there are.
//
// Each copy has two pictures: it codes one while the caller fills the other, and its
// packet waits beside the picture until the caller writes it, so a copy never waits for
// the file. The packets leave through the sink in the order their frames came in, on the
// caller's thread. A repeated picture is its predecessor's packet again. Memory is bounded:
// a frame waits for a picture of its copy to be free, and the packets before it are
// written first.
//
// Not thread-safe: one thread calls everything. A failure (the encoder's, or the sink's)
// is kept; every later call returns false and Error() says why.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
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

  IntraEncoders();
  ~IntraEncoders();
  IntraEncoders(const IntraEncoders&) = delete;
  IntraEncoders& operator=(const IntraEncoders&) = delete;

  // `model` is an opened context of `codec` whose settings the copies take, with `options`;
  // each copy codes its frame's slices on `threadsEach` threads.
  bool Open(const AVCodec* codec, const AVCodecContext* model, const AVDictionary* options,
            int count, int threadsEach, Sink sink);
  // The picture the next Encode codes, for the caller to draw into (rows `bytesPerRow`
  // apart): it waits for its copy to have one free, writing the packets before it
  // meanwhile. Null after a failure.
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
  struct Pending {
    Worker* worker;  // null: the packet before it again
    int picture;     // which of the worker's pictures
    int64_t pts;
  };
  bool Fail(const std::string& why);
  bool WriteFront(bool wait);
  static void Run(Worker* w);

  std::vector<std::unique_ptr<Worker>> workers_;
  size_t next_ = 0;       // the copy that codes the next frame
  int nextPicture_ = -1;  // its picture for it, once NextPicture has found one
  std::deque<Pending> pending_;
  AVPacket* last_ = nullptr;
  Sink sink_;
  std::string error_;
};
