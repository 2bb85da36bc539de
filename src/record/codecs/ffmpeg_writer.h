// The writer behind record/media_writer.h, in the module that is loaded when a recording
// starts: media_writer.cpp opens the container and its file, encodes the sound and finishes
// the file; video_stream.cpp encodes the picture.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "record/codecs/intra_encoders.h"
#include "record/codecs/video_feeder.h"
#include "record/media_writer.h"

class FfmpegWriter : public MediaWriter {
 public:
  ~FfmpegWriter() override { Release(); }

  bool Start(const MediaSettings& s, std::string* error);
  uint32_t* VideoBuffer(int* pitchBytes) override;
  bool WriteVideo(const uint32_t* pixels) override;
  bool RepeatVideo() override;
  bool WriteAudio(const int16_t* samples, size_t frames) override;
  bool Finish() override;
  const std::string& Error() const override { return error_; }
  void Abandon() override;

 private:
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  bool OpenVideo(const MediaSettings& s, const AVCodec* codec);
  bool OpenConversion(const MediaSettings& s);
  bool OpenAudio(const MediaSettings& s, const AVCodec* codec);
  bool Send(AVCodecContext* ctx, AVStream* stream, AVFrame* frame);
  bool Mux(AVCodecContext* ctx, AVStream* stream, AVPacket* packet);
  bool Encode(AVCodecContext* ctx, AVStream* stream, AVFrame* frame, AVPacket* packet,
              std::string* why);
  bool MuxPacket(AVCodecContext* ctx, AVStream* stream, AVPacket* packet, std::string* why);
  bool ConvertInto(AVFrame* picture, const uint32_t* pixels);
  bool EncodeAudioFrom(bool flush);
  bool EndHeldVideo();
  void Release();
  bool OpenFile();
  bool CloseFile();

  MediaSettings settings_;
  std::string partPath_;
  std::string error_;
  AVFormatContext* format_ = nullptr;
  bool fileOpen_ = false;
  int fd_ = -1;
  bool headerWritten_ = false;
  bool finished_ = false;

  AVCodecContext* video_ = nullptr;
  AVStream* videoStream_ = nullptr;
  SwsContext* sws_ = nullptr;
  AVFrame* source_ = nullptr;  // describes the caller's pixels to the conversion
  bool direct_ = false;        // the encoder takes our pixels as they are
  // Every frame is coded alone (FFV1 with one frame a group): the frames are coded on all
  // cores at once, and a repeated picture is the same packet again.
  std::unique_ptr<IntraEncoders> intra_;
  bool ownYuv_ = false;
  bool havePicture_ = false;
  bool held_ = false;  // the slots since the last picture sent repeat it
  // Inter-coded video: pictures are converted here and sent to the encoder on the feeder's
  // thread, with its own packet; the file is written from both threads, one at a time.
  std::unique_ptr<VideoFeeder> feeder_;
  AVPacket* videoPacket_ = nullptr;
  std::mutex muxMutex_;
  int64_t nextVideoPts_ = 0;

  AVCodecContext* audio_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVFrame* sound_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  int audioFrameSize_ = 1024;
  int64_t nextAudioPts_ = 0;
  std::vector<uint8_t*> converted_;
  int convertedCapacity_ = 0;

  AVPacket* packet_ = nullptr;
};
