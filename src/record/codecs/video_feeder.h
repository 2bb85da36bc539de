// The thread that feeds an inter-coded video encoder: the writer's thread converts each
// frame into one of a few pictures and hands it over, so the colour conversion, the sound's
// encoding and the encoder's input side run at once instead of in turn.
//
// Thread-safe between the one thread that takes and gives pictures and the feeding thread.
// A send that fails stops the feeding for good: Take, Give and Drain then return null/false
// and Error() says why.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class VideoFeeder {
 public:
  // Sends one picture to the encoder and writes what comes out; false with `error` set.
  using Send = std::function<bool(AVFrame* picture, std::string* error)>;

  ~VideoFeeder();
  // `pictures` pictures of the encoder's size and format. False when there is no memory.
  bool Open(const AVCodecContext* encoder, int pictures, Send send);

  // A picture to convert the next frame into, waiting while every one is with the encoder;
  // null after a failure.
  AVFrame* Take();
  // The picture taken, stamped `pts`, goes to the encoder.
  bool Give(AVFrame* picture, int64_t pts);
  // The last picture given goes to the encoder again, stamped `pts`.
  bool GiveLastAgain(int64_t pts);
  // Waits until every picture given has been sent. False after a failure.
  bool Drain();
  std::string Error() const;

 private:
  enum class State { Free, Queued, Sending };
  bool Hand(int index, int64_t pts);
  void Run();

  Send send_;
  std::vector<AVFrame*> pictures_;
  std::vector<State> states_;
  std::vector<int> queue_;  // indices, oldest first
  int last_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool failed_ = false;
  std::string error_;
  std::thread thread_;
};
