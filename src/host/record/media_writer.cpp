/*
 * Records pictures and stereo sound into one media file through FFmpeg. Start picks container and
 * encoders from the file name and settings, opens the encoders, then creates a ".part" file and
 * writes the header. Pictures go through the parallel FFV1 copies or a single encoder, sound
 * through a resampler and a sample queue, and both meet in Mux, which writes the interleaved
 * packets. Finish empties these stages in order and renames the file into place, while Abandon
 * deletes it. The first error is kept, and later writes are refused.
 */
#include "host/record/media_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "base/ascii.h"
#include "host/record/intra_encoders.h"
#include "host/record/yuv_picture.h"

namespace {

// A dot in a folder's name does not count: "a.b/clip" has no extension, while "a.b/clip.mkv" gives
// "mkv".
std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return AsciiLower(path.substr(dot + 1));
}

// The file being written is ours alone: made new (a link or anything else already at the
// ".part" name is removed first, never followed) and written through our own descriptor, so
// a link planted in the folder cannot send the recording elsewhere.
int CreatePartFile(const std::string& path) {
  struct stat existing;
  // lstat sees a link itself, so unlink removes the link and leaves its target. A folder at this
  // name stays, and the open then fails on O_EXCL.
  if (lstat(path.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)) unlink(path.c_str());
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// FFmpeg calls this with a full buffer and takes a negative result as failure. A write of zero
// bytes becomes EIO, since repeating it might never end.
int WritePacket(void* opaque, uint8_t* data, int size) {
  const int fd = *static_cast<int*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
    done += static_cast<int>(n);
  }
  return done;
}

int64_t SeekFile(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  // FFmpeg asks for the file's size through the same callback, and that request must not move the
  // position.
  if (whence == AVSEEK_SIZE) {
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is a flag FFmpeg may add to whence; lseek does not know it, so it is masked off.
  const off_t at = lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

// What a file extension stands for: the muxer's name and the encoders used when the settings name
// none.
struct Defaults {
  const char* extension;
  const char* format;
  const char* video;  // null: sound only
  const char* audio;
};
const Defaults kContainers[] = {
    {"mp4", "mp4", "libx264", "aac"},    {"webm", "webm", "libvpx-vp9", "libopus"},
    {"mkv", "matroska", "ffv1", "flac"}, {"wav", "wav", nullptr, "pcm_s16le"},
    {"flac", "flac", nullptr, "flac"},
};

const Defaults* ContainerFor(const std::string& path) {
  const std::string ext = Extension(path);
  for (const Defaults& d : kContainers)
    if (ext == d.extension) return &d;
  return nullptr;
}

// Some encoders hand out packets in a buffer sized for the worst case; the muxer holds
// packets while it interleaves, so those are cut to their size. False when there is no
// memory for the copy.
bool ShrinkPacketBuffer(AVPacket* packet) {
  // A copy is made only when the buffer is far too large: a packet of 10,000 bytes keeps a buffer
  // of up to 85,536. A packet without a counted buffer is left alone.
  if (!packet->buf || packet->buf->size <= 2 * static_cast<size_t>(packet->size) + 65536)
    return true;
  AVBufferRef* exact =
      av_buffer_alloc(static_cast<size_t>(packet->size) + AV_INPUT_BUFFER_PADDING_SIZE);
  if (!exact) return false;
  std::memcpy(exact->data, packet->data, static_cast<size_t>(packet->size));
  // FFmpeg's readers may run a little past the end of the data, so the padding has to be there and
  // be zero.
  std::memset(exact->data + packet->size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  // Drops this packet's reference alone; the one IntraEncoders keeps for repeats still holds the
  // original buffer.
  av_buffer_unref(&packet->buf);
  packet->buf = exact;
  packet->data = exact->data;
  return true;
}

// The release function for a buffer that is not ours: the pixels belong to the caller of
// WriteVideo, so nothing is freed.
void LentBuffer(void*, uint8_t*) {}

int Cores() {
  // hardware_concurrency may answer 0 when it does not know, which becomes 1 here.
  const unsigned n = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(n, 1u, 16u));
}

// How many copies of FFV1 code frames side by side. Each copy keeps a zeroed output buffer
// of about 160 bytes a pixel (48 MiB at 640x480), so they share a budget of 150 MiB; one
// copy's slices alone leave most cores idle at 640x480, while at twice the size its slices
// carry enough work.
int IntraCopies(int width, int height) {
  const int64_t perCopy = std::max<int64_t>(int64_t{160} * width * height, 1);
  const int64_t budget = int64_t{150} << 20;
  // At 640x480 a copy costs 49,152,000 bytes and the budget is 157,286,400, which gives 3. At
  // 1280x960 the division gives 0 and is raised to 1. A machine with two cores gets no more than
  // 2.
  return static_cast<int>(std::clamp<int64_t>(budget / perCopy, 1, std::min(3, Cores())));
}

// Owns its FFmpeg objects through plain pointers that stay null until made, so Release can clean
// up after a Start that stopped halfway. An object serves one recording: Finish and Abandon both
// end it.
class FfmpegWriter : public MediaWriter {
 public:
  ~FfmpegWriter() override { Release(); }

  bool Start(const MediaSettings& s, std::string* error);
  bool WriteVideo(const uint32_t* pixels) override;
  bool RepeatVideo() override;
  bool WriteAudio(const int16_t* samples, size_t frames) override;
  bool Finish() override;
  const std::string& Error() const override { return error_; }
  void Abandon() override;

 private:
  // Keeps the first reason, since later failures tend to follow from it, and returns false so that
  // callers can return the call itself.
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  bool OpenVideo(const MediaSettings& s, const AVCodec* codec);
  bool OpenConversion(const MediaSettings& s);
  bool OpenAudio(const MediaSettings& s, const AVCodec* codec);
  bool Send(AVCodecContext* ctx, AVStream* stream, AVFrame* frame);
  bool Mux(AVCodecContext* ctx, AVStream* stream, AVPacket* packet);
  bool EncodeAudioFrom(bool flush);
  void Release();
  bool OpenFile();
  bool CloseFile();

  MediaSettings settings_;
  std::string partPath_;
  std::string error_;
  AVFormatContext* format_ = nullptr;
  // True while format_->pb is the I/O context made by OpenFile, which CloseFile has to flush and
  // free.
  bool fileOpen_ = false;
  // The I/O callbacks hold this member's address, so the writer must stay where it is while the
  // file is open.
  int fd_ = -1;
  bool headerWritten_ = false;
  bool finished_ = false;

  AVCodecContext* video_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVFrame* picture_ = nullptr;
  SwsContext* sws_ = nullptr;
  AVFrame* source_ = nullptr;  // describes the caller's pixels to the conversion
  bool direct_ = false;        // the encoder takes our pixels as they are
  // Every frame is coded alone (FFV1 with one frame a group): the frames are coded on all
  // cores at once, and a repeated picture is the same packet again.
  std::unique_ptr<IntraEncoders> intra_;
  bool ownYuv_ = false;
  // Set once a picture has been given, as RepeatVideo has nothing to send before that.
  bool havePicture_ = false;
  // Counts pictures in units of 1/fps, repeats included: at 60 fps picture 90 is shown at 1.5
  // seconds.
  int64_t nextVideoPts_ = 0;

  AVCodecContext* audio_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVFrame* sound_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  int audioFrameSize_ = 1024;
  // Counts samples per channel at the encoder's rate, which may differ from the rate of the
  // samples given.
  int64_t nextAudioPts_ = 0;
  // Plane pointers into one allocation: freeing the first entry frees all of them. Interleaved
  // formats use the first entry alone.
  std::vector<uint8_t*> converted_;
  // Samples per channel that converted_ has room for.
  int convertedCapacity_ = 0;

  AVPacket* packet_ = nullptr;
};

// Names and codecs are checked before anything is made, and the file is created last, after both
// encoders have opened. On false the caller has to call Abandon, as MediaWriter::Open does, to
// drop what was already made.
bool FfmpegWriter::Start(const MediaSettings& s, std::string* error) {
  settings_ = s;
  const Defaults* container = ContainerFor(s.path);
  if (!container || (s.video && !container->video)) {
    *error = "cannot record to " + s.path + ": the name must end in " +
             (s.video ? ".mp4, .webm or .mkv" : ".wav or .flac");
    return false;
  }
  const AVOutputFormat* format = av_guess_format(container->format, nullptr, nullptr);
  if (!format) {
    *error = std::string("cannot record to ") + s.path + ": this build has no " +
             container->format + " container";
    return false;
  }
  // Finds the encoder asked for, or the container's default when the name is empty, and checks
  // that it is of the right kind and fits the container.
  auto encoder = [&](const std::string& asked, const char* fallback, const char* kind,
                     const AVCodec** out) {
    const std::string name = asked.empty() ? fallback : asked;
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec || !av_codec_is_encoder(codec)) {
      *error = "cannot record to " + s.path + ": no " + kind + " encoder \"" + name + "\"";
      return false;
    }
    const bool rightKind = std::string(kind) == "video" ? codec->type == AVMEDIA_TYPE_VIDEO
                                                        : codec->type == AVMEDIA_TYPE_AUDIO;
    // avformat_query_codec answers 1 for yes, 0 for no and a negative number when it cannot tell;
    // that last case is refused too.
    if (!rightKind || avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) != 1) {
      *error = "cannot record to " + s.path + ": a " + container->extension + " file cannot hold " +
               kind + " in \"" + name + "\"";
      return false;
    }
    *out = codec;
    return true;
  };
  const AVCodec* videoCodec = nullptr;
  const AVCodec* audioCodec = nullptr;
  if (s.video && !encoder(s.videoCodec, container->video, "video", &videoCodec)) return false;
  if (!encoder(s.audioCodec, container->audio, "audio", &audioCodec)) return false;

  partPath_ = s.path + ".part";
  if (avformat_alloc_output_context2(&format_, format, nullptr, partPath_.c_str()) < 0 ||
      !format_) {
    *error = "cannot record to " + s.path + ": out of memory";
    return false;
  }
  // The same inputs give the same file: no dates or library versions inside.
  format_->flags |= AVFMT_FLAG_BITEXACT;
  packet_ = av_packet_alloc();
  if (s.video && !OpenVideo(s, videoCodec)) return *error = error_, false;
  if (!OpenAudio(s, audioCodec)) return *error = error_, false;

  if (!OpenFile()) return *error = error_, false;
  int rc = 0;
  AVDictionary* options = nullptr;
  // With faststart the mp4 muxer moves its index to the front while the trailer is written, and
  // reads the file back by the name given to the context. That name therefore has to be the
  // ".part" path.
  if (std::string(container->format) == "mp4") av_dict_set(&options, "movflags", "+faststart", 0);
  // Both streams must exist with their parameters by now, and no packet may be written before the
  // header.
  rc = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (rc < 0) {
    *error = "cannot write " + partPath_ + ": " + AvErrorText(rc);
    return false;
  }
  headerWritten_ = true;
  return true;
}

bool FfmpegWriter::OpenVideo(const MediaSettings& s, const AVCodec* codec) {
  video_ = avcodec_alloc_context3(codec);
  if (!video_) return Fail("out of memory");
  video_->width = s.width;
  video_->height = s.height;
  video_->time_base = AVRational{1, s.fps};
  video_->framerate = AVRational{s.fps, 1};
  video_->sample_aspect_ratio = AVRational{1, 1};
  video_->flags |= AV_CODEC_FLAG_BITEXACT;
  // Our own pixels when the encoder takes them (lossless FFV1 keeps them exactly), else the
  // 4:2:0 that players expect, else whatever the encoder lists first.
  AVPixelFormat chosen = AV_PIX_FMT_NONE;
  // The list ends with AV_PIX_FMT_NONE; a null list means the encoder does not say what it takes.
  if (codec->pix_fmts) {
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
      if (*f == AV_PIX_FMT_BGR0) chosen = *f;
    if (chosen == AV_PIX_FMT_NONE)
      for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_YUV420P) chosen = *f;
    if (chosen == AV_PIX_FMT_NONE) chosen = codec->pix_fmts[0];
  } else {
    chosen = AV_PIX_FMT_YUV420P;
  }
  video_->pix_fmt = chosen;
  direct_ = chosen == AV_PIX_FMT_BGR0;
  // Tells players how to read the YUV values: limited range, BT.709. OpenConversion sets
  // libswscale to the same, and the two have to agree or the colours shift.
  if (!direct_) {
    video_->color_range = AVCOL_RANGE_MPEG;
    video_->colorspace = AVCOL_SPC_BT709;
    video_->color_primaries = AVCOL_PRI_BT709;
    video_->color_trc = AVCOL_TRC_BT709;
  }
  const std::string name = codec->name;
  AVDictionary* options = nullptr;
  bool intraOnly = false;
  if (name == "ffv1") {
    // The slice count, not the number of cores, decides the bytes, so the file is the same
    // on any machine.
    av_dict_set(&options, "level", "3", 0);
    av_dict_set(&options, "slices", "16", 0);
    av_dict_set(&options, "slicecrc", "1", 0);
    video_->gop_size = 1;
    // One thread is enough when the copies do the coding: this context then only lends them its
    // settings and describes the stream to the muxer.
    video_->thread_count = 1;
    intraOnly = direct_;
  } else if (name == "libx264") {
    // A negative quality means none was asked for, and x264 keeps its own default.
    if (s.quality >= 0) av_dict_set_int(&options, "crf", s.quality, 0);
  } else if (name == "libvpx-vp9") {
    av_dict_set_int(&options, "crf", s.quality >= 0 ? s.quality : 32, 0);
    // For VP9, a bit rate of 0 together with crf selects constant quality; with a rate set, crf
    // would only be a limit.
    av_dict_set(&options, "b", "0", 0);
    av_dict_set(&options, "deadline", "good", 0);
    av_dict_set(&options, "cpu-used", "5", 0);
    av_dict_set(&options, "row-mt", "1", 0);
    video_->thread_count = std::min(Cores(), 8);
  } else if (s.quality >= 0) {
    video_->flags |= AV_CODEC_FLAG_QSCALE;
    // FFmpeg wants the quality in lambda units, 118 to a step: quality 5 becomes 590.
    video_->global_quality = FF_QP2LAMBDA * s.quality;
  }
  // Some containers keep the codec's setup data in their own header. The flag has to be set before
  // the encoder opens, because the data is produced then.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* copies = nullptr;
  // Copied before the open below, which takes the entries it uses out of the dictionary and would
  // leave the copies without them.
  if (intraOnly) av_dict_copy(&copies, options, 0);
  int rc = avcodec_open2(video_, codec, &options);
  av_dict_free(&options);
  if (rc >= 0 && intraOnly) {
    intra_ = std::make_unique<IntraEncoders>();
    const int copiesOf = IntraCopies(s.width, s.height);
    // With 16 cores and 3 copies each gets 5 threads. The sink reads videoStream_ when a packet
    // arrives, so it may still be null here: it is set below, before the first picture.
    if (!intra_->Open(codec, video_, copies, copiesOf, std::max(1, Cores() / copiesOf),
                      [this](AVPacket* p) { return Mux(video_, videoStream_, p); }))
      rc = AVERROR(ENOMEM);
  }
  av_dict_free(&copies);
  if (rc < 0)
    return Fail(std::string("cannot start the video encoder ") + name + ": " +
                (intra_ && !intra_->Error().empty() ? intra_->Error() : AvErrorText(rc)));
  videoStream_ = avformat_new_stream(format_, nullptr);
  if (!videoStream_) return Fail("out of memory");
  videoStream_->time_base = video_->time_base;
  videoStream_->avg_frame_rate = video_->framerate;
  videoStream_->r_frame_rate = video_->framerate;
  videoStream_->sample_aspect_ratio = video_->sample_aspect_ratio;
  // Has to follow avcodec_open2, which fills in the setup data that is copied here.
  if (avcodec_parameters_from_context(videoStream_->codecpar, video_) < 0)
    return Fail("out of memory");

  picture_ = av_frame_alloc();
  if (!picture_) return Fail("out of memory");
  picture_->format = video_->pix_fmt;
  picture_->width = s.width;
  picture_->height = s.height;
  if (av_frame_get_buffer(picture_, 0) < 0) return Fail("out of memory");
  // 4:2:0 is our own conversion (several times faster than the general one, and the same
  // on every machine); any other format the encoder insists on goes through libswscale.
  ownYuv_ = video_->pix_fmt == AV_PIX_FMT_YUV420P;
  // The other two paths need no libswscale context, so sws_ and source_ stay null for them.
  if (!direct_ && !ownYuv_) return OpenConversion(s);
  return true;
}

bool FfmpegWriter::OpenConversion(const MediaSettings& s) {
  // The colour conversion runs on every core: on one it is slower than the encoder.
  sws_ = sws_alloc_context();
  if (!sws_) return Fail("out of memory");
  av_opt_set_int(sws_, "srcw", s.width, 0);
  av_opt_set_int(sws_, "srch", s.height, 0);
  av_opt_set_int(sws_, "src_format", AV_PIX_FMT_BGR0, 0);
  av_opt_set_int(sws_, "dstw", s.width, 0);
  av_opt_set_int(sws_, "dsth", s.height, 0);
  av_opt_set_int(sws_, "dst_format", video_->pix_fmt, 0);
  // Exact rounding and the bit-exact flag keep the result from depending on the processor's vector
  // code.
  av_opt_set_int(sws_, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, 0);
  av_opt_set_int(sws_, "threads", std::min(Cores(), 8), 0);
  if (sws_init_context(sws_, nullptr, nullptr) < 0)
    return Fail("no conversion to the video encoder's pixel format");
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
  // The source is full range (1) and the result limited (0). Brightness 0 and 1 << 16, which is
  // 1.0 in fixed point, for contrast and saturation leave the picture unchanged.
  sws_setColorspaceDetails(sws_, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
  source_ = av_frame_alloc();
  if (!source_) return Fail("out of memory");
  // Format and size stay the same for the whole recording; WriteVideo sets the pixel pointer for
  // each call.
  source_->format = AV_PIX_FMT_BGR0;
  source_->width = s.width;
  source_->height = s.height;
  return true;
}

bool FfmpegWriter::OpenAudio(const MediaSettings& s, const AVCodec* codec) {
  audio_ = avcodec_alloc_context3(codec);
  if (!audio_) return Fail("out of memory");
  // The encoder's own rate when it cannot take ours (Opus: 48 kHz), the nearest above.
  int rate = s.sampleRate;
  if (codec->supported_samplerates) {
    int best = 0;
    for (const int* r = codec->supported_samplerates; *r; ++r) {
      if (*r == s.sampleRate) {
        best = *r;
        break;
      }
      // Takes the lowest rate above ours. For 44100 and a list of 24000, 96000, 48000, best goes
      // from 24000 to 96000 to 48000.
      if (*r > s.sampleRate && (best == 0 || *r < best || best < s.sampleRate)) best = *r;
      // The first rate listed is the fallback, kept when none is higher.
      if (best == 0) best = *r;
    }
    rate = best;
  }
  AVSampleFormat format = AV_SAMPLE_FMT_S16;
  if (codec->sample_fmts) {
    // 16-bit samples are preferred because they match the input; otherwise the first format listed
    // is used and the resampler converts to it.
    format = codec->sample_fmts[0];
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == AV_SAMPLE_FMT_S16) format = *f;
  }
  audio_->sample_rate = rate;
  audio_->sample_fmt = format;
  av_channel_layout_default(&audio_->ch_layout, 2);
  audio_->time_base = AVRational{1, rate};
  audio_->flags |= AV_CODEC_FLAG_BITEXACT;
  const std::string name = codec->name;
  if (name == "aac") audio_->bit_rate = 192000;
  if (name == "libopus" || name == "opus") audio_->bit_rate = 128000;
  if (name == "opus") audio_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(audio_, codec, nullptr);
  if (rc < 0)
    return Fail(std::string("cannot start the audio encoder ") + name + ": " + AvErrorText(rc));
  // An encoder with a fixed frame size, such as AAC with 1024 samples, must get exactly that many
  // in each frame but the last. For the others 4096 is simply a convenient block.
  audioFrameSize_ =
      (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || audio_->frame_size <= 0
          ? 4096
          : audio_->frame_size;
  audioStream_ = avformat_new_stream(format_, nullptr);
  if (!audioStream_) return Fail("out of memory");
  audioStream_->time_base = audio_->time_base;
  if (avcodec_parameters_from_context(audioStream_->codecpar, audio_) < 0)
    return Fail("out of memory");

  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  // Set up even when rate and format already match, so WriteAudio has a single path.
  if (swr_alloc_set_opts2(&swr_, &audio_->ch_layout, format, rate, &stereo, AV_SAMPLE_FMT_S16,
                          s.sampleRate, 0, nullptr) < 0 ||
      swr_init(swr_) < 0)
    return Fail("no conversion to the audio encoder's samples");
  // Only a starting size: av_audio_fifo_write enlarges the queue when it has to.
  fifo_ = av_audio_fifo_alloc(format, 2, audioFrameSize_ * 2);
  sound_ = av_frame_alloc();
  if (!fifo_ || !sound_) return Fail("out of memory");
  return true;
}

// Gives the encoder one frame, or null to make it hand out what it holds, and then takes packets
// until it has no more. One frame may yield none or several, so the loop must run to EAGAIN or the
// end.
bool FfmpegWriter::Send(AVCodecContext* ctx, AVStream* stream, AVFrame* frame) {
  int rc = avcodec_send_frame(ctx, frame);
  if (rc < 0 && rc != AVERROR_EOF) return Fail("the encoder failed: " + AvErrorText(rc));
  for (;;) {
    rc = avcodec_receive_packet(ctx, packet_);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return Fail("the encoder failed: " + AvErrorText(rc));
    if (!Mux(ctx, stream, packet_)) return false;
  }
}

bool FfmpegWriter::Mux(AVCodecContext* ctx, AVStream* stream, AVPacket* packet) {
  // The muxer may choose its own time base when it writes the header. With 1/1000, as Matroska
  // uses, picture 90 at 60 fps goes from 90 to 1500.
  av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
  packet->stream_index = stream->index;
  if (!ShrinkPacketBuffer(packet)) return Fail("out of memory");
  // The muxer takes over the packet's reference and leaves the packet blank. It holds packets
  // until it can order both streams by time.
  const int rc = av_interleaved_write_frame(format_, packet);
  if (rc < 0) return Fail("cannot write " + partPath_ + ": " + AvErrorText(rc));
  return true;
}

bool FfmpegWriter::WriteVideo(const uint32_t* pixels) {
  if (!error_.empty() || !video_) return false;
  if (intra_) {
    havePicture_ = true;
    // The picture number moves on even if the call fails, which does no harm since the error then
    // stops the recording.
    return intra_->Encode(reinterpret_cast<const uint8_t*>(pixels), settings_.width * 4,
                          nextVideoPts_++) ||
           Fail(intra_->Error());
  }
  // The encoder may still refer to the last picture; if it does, this switches to a fresh buffer
  // so that its copy is not overwritten.
  if (av_frame_make_writable(picture_) < 0) return Fail("out of memory");
  const int w = settings_.width, h = settings_.height;
  if (direct_) {
    // Row by row, because FFmpeg may pad its rows: linesize is in bytes and can exceed width * 4.
    for (int y = 0; y < h; ++y)
      std::copy(pixels + static_cast<size_t>(y) * w, pixels + static_cast<size_t>(y + 1) * w,
                reinterpret_cast<uint32_t*>(picture_->data[0] +
                                            static_cast<ptrdiff_t>(y) * picture_->linesize[0]));
  } else if (ownYuv_) {
    ConvertToYuv420(pixels, w, h, w,
                    YuvPlanes{picture_->data[0], picture_->linesize[0], picture_->data[1],
                              picture_->linesize[1], picture_->data[2], picture_->linesize[2]});
  } else {
    // The caller's pixels, lent for the call: a frame without a buffer would be copied.
    auto* data = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels));
    source_->buf[0] = av_buffer_create(data, static_cast<size_t>(w) * h * 4, LentBuffer, nullptr,
                                       AV_BUFFER_FLAG_READONLY);
    if (!source_->buf[0]) return Fail("out of memory");
    source_->data[0] = data;
    source_->linesize[0] = w * 4;
    const int rc = sws_scale_frame(sws_, picture_, source_);
    // The loan ends here, before the caller gets its pixels back; keeping the reference would
    // leave source_ pointing at memory it does not own.
    av_buffer_unref(&source_->buf[0]);
    source_->data[0] = nullptr;
    if (rc < 0) return Fail("cannot convert the picture: " + AvErrorText(rc));
  }
  havePicture_ = true;
  picture_->pts = nextVideoPts_++;
  return Send(video_, videoStream_, picture_);
}

bool FfmpegWriter::RepeatVideo() {
  if (!error_.empty() || !video_ || !havePicture_) return false;
  if (intra_) return intra_->Repeat(nextVideoPts_++) || Fail(intra_->Error());
  // The encoder only reads the picture it was handed, so the same one goes again as it is.
  picture_->pts = nextVideoPts_++;
  return Send(video_, videoStream_, picture_);
}

// Cuts the queue into encoder frames. With a frame size of 1024 and 2500 samples queued, two
// frames go out and 452 samples stay for later; with flush they go out as a short last frame.
bool FfmpegWriter::EncodeAudioFrom(bool flush) {
  while (av_audio_fifo_size(fifo_) >= audioFrameSize_ || (flush && av_audio_fifo_size(fifo_) > 0)) {
    const int n = std::min(audioFrameSize_, av_audio_fifo_size(fifo_));
    // A new buffer for each frame, since the encoder may still hold the one before. Sample count,
    // format and layout have to be set before av_frame_get_buffer, which works out the size from
    // them.
    av_frame_unref(sound_);
    sound_->nb_samples = n;
    sound_->format = audio_->sample_fmt;
    sound_->sample_rate = audio_->sample_rate;
    av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
    if (av_frame_get_buffer(sound_, 0) < 0) return Fail("out of memory");
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound_->data), n) < n)
      return Fail("out of memory");
    sound_->pts = nextAudioPts_;
    nextAudioPts_ += n;
    if (!Send(audio_, audioStream_, sound_)) return false;
  }
  return true;
}

bool FfmpegWriter::WriteAudio(const int16_t* samples, size_t frames) {
  if (!error_.empty()) return false;
  while (frames > 0) {
    // Works in blocks of at most 8192 samples per channel, which bounds the conversion buffer and
    // fits the int that the resampler takes.
    const int n = static_cast<int>(std::min<size_t>(frames, 8192));
    // An upper bound that includes samples the resampler still holds from earlier calls, so the
    // conversion always has room for its output.
    const int room = swr_get_out_samples(swr_, n);
    if (room > convertedCapacity_) {
      if (!converted_.empty()) av_freep(&converted_[0]);
      converted_.assign(8, nullptr);
      if (av_samples_alloc(converted_.data(), nullptr, 2, room, audio_->sample_fmt, 0) < 0)
        return Fail("out of memory");
      convertedCapacity_ = room;
    }
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    const int out = swr_convert(swr_, converted_.data(), room, in, n);
    if (out < 0) return Fail("cannot convert the sound");
    // Zero is no error: the resampler may keep a short block until more arrives.
    if (out > 0 &&
        av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_.data()), out) < out)
      return Fail("out of memory");
    if (!EncodeAudioFrom(false)) return false;
    // Two interleaved channels, so n samples per channel are 2 * n values.
    samples += static_cast<size_t>(n) * 2;
    frames -= static_cast<size_t>(n);
  }
  return true;
}

// The order matters: the resampler's rest goes into the queue, the queue into the audio encoder,
// then both encoders are emptied, and the trailer follows the last packet. The rename comes after
// the file is closed without error, so the final name never shows an unfinished recording. A
// second call does nothing but report the result again.
bool FfmpegWriter::Finish() {
  if (finished_) return error_.empty();
  finished_ = true;
  bool ok = error_.empty();
  if (ok && swr_) {
    // What the resampler still holds, then the last short frame.
    const int room = swr_get_out_samples(swr_, 0);
    if (room > 0) {
      std::vector<uint8_t*> planes(8, nullptr);
      if (av_samples_alloc(planes.data(), nullptr, 2, room, audio_->sample_fmt, 0) >= 0) {
        // A null input asks the resampler for the samples it was keeping back for its filter.
        const int out = swr_convert(swr_, planes.data(), room, nullptr, 0);
        if (out > 0) av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes.data()), out);
        av_freep(&planes[0]);
      }
    }
    ok = EncodeAudioFrom(true);
  }
  // The copies keep no frames inside, so waiting for their packets is enough; the single encoder
  // instead gets a null frame to end its stream.
  if (ok && intra_ && !intra_->Drain()) ok = Fail(intra_->Error());
  if (ok && video_ && !intra_) ok = Send(video_, videoStream_, nullptr);
  if (ok && audio_) ok = Send(audio_, audioStream_, nullptr);
  if (ok) {
    const int rc = av_write_trailer(format_);
    if (rc < 0) ok = Fail("cannot write " + partPath_ + ": " + AvErrorText(rc));
  }
  if (ok && fileOpen_) ok = CloseFile();
  if (ok && std::rename(partPath_.c_str(), settings_.path.c_str()) != 0)
    ok = Fail("cannot rename " + partPath_ + " to " + settings_.path);
  // Deletes the ".part" file; a file already at the final name stays as it was.
  if (!ok) Abandon();
  Release();
  return ok;
}

bool FfmpegWriter::OpenFile() {
  fd_ = CreatePartFile(partPath_);
  if (fd_ < 0) return Fail("cannot write " + partPath_ + ": " + std::strerror(errno));
  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  AVIOContext* io =
      buffer ? avio_alloc_context(buffer, kBufferBytes, 1, &fd_, nullptr, WritePacket, SeekFile)
             : nullptr;
  if (!io) {
    av_free(buffer);
    close(fd_);
    fd_ = -1;
    return Fail("cannot record to " + settings_.path + ": out of memory");
  }
  format_->pb = io;
  // Tells libavformat that pb is ours, so it does not try to close it.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  fileOpen_ = true;
  return true;
}

bool FfmpegWriter::CloseFile() {
  if (!fileOpen_) return true;
  // Cleared first, so that the calls from Finish, Abandon and Release close the file once between
  // them.
  fileOpen_ = false;
  AVIOContext* io = format_ ? format_->pb : nullptr;
  bool ok = true;
  if (io) {
    avio_flush(io);
    // The context remembers a failed write, so this also catches one from earlier whose result
    // went unnoticed.
    if (io->error < 0) ok = Fail("cannot write " + partPath_ + ": " + AvErrorText(io->error));
    av_freep(&io->buffer);
    avio_context_free(&io);
    format_->pb = nullptr;
  }
  if (fd_ >= 0) {
    // close can report a write that failed late, so its result counts towards whether the
    // recording succeeded.
    if (close(fd_) != 0 && ok) ok = Fail("cannot write " + partPath_ + ": " + std::strerror(errno));
    fd_ = -1;
  }
  return ok;
}

void FfmpegWriter::Abandon() {
  finished_ = true;
  CloseFile();
  // Removes the unfinished file by name, after it has been closed. After a successful Finish that
  // name is gone, and the call has no effect.
  if (!partPath_.empty()) std::remove(partPath_.c_str());
  Release();
}

void FfmpegWriter::Release() {
  // Goes first: this joins the worker threads and drops their sink, which refers to this writer's
  // contexts. Packets still waiting are thrown away.
  intra_.reset();
  // Needs format_ to reach the I/O context, so it has to come before the format is freed below.
  CloseFile();
  if (!converted_.empty() && converted_[0]) av_freep(&converted_[0]);
  converted_.clear();
  convertedCapacity_ = 0;
  sws_freeContext(sws_);
  sws_ = nullptr;
  swr_free(&swr_);
  if (fifo_) av_audio_fifo_free(fifo_);
  fifo_ = nullptr;
  av_frame_free(&picture_);
  av_frame_free(&source_);
  av_frame_free(&sound_);
  av_packet_free(&packet_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  if (format_) avformat_free_context(format_);
  // Each pointer is null by the end, so the destructor can run this again after Finish or Abandon.
  format_ = nullptr;
}

}  // namespace

std::unique_ptr<MediaWriter> MediaWriter::Open(const MediaSettings& settings, std::string* error) {
  // Applies to FFmpeg in the whole process: it prints nothing, and failures reach the user through
  // the error text instead.
  av_log_set_level(AV_LOG_QUIET);
  auto writer = std::make_unique<FfmpegWriter>();
  if (!writer->Start(settings, error)) {
    writer->Abandon();
    return nullptr;
  }
  return writer;
}

bool IsRecordableName(const std::string& path, bool soundOnly) {
  const Defaults* d = ContainerFor(path);
  // The kind has to match: "a.wav" passes for sound alone and "a.mkv" for pictures, but neither
  // for the other.
  return d && (soundOnly ? d->video == nullptr : d->video != nullptr);
}

// The module's entry points (media_loader.cpp finds them): plain C names, so the reader
// needs no mangled name to reach them.
extern "C" MediaWriter* VkmagOpenMediaWriter(const MediaSettings* settings, std::string* error) {
  // The caller takes ownership of the raw pointer; media_loader.cpp wraps it in a unique_ptr
  // again, and the virtual destructor brings the deletion back to this module's code.
  return MediaWriter::Open(*settings, error).release();
}
extern "C" bool VkmagIsRecordableName(const std::string* path, bool soundOnly) {
  return IsRecordableName(*path, soundOnly);
}
