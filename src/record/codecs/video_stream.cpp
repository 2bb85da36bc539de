// The recording's picture: its encoder, the conversion of our pixels to what the encoder
// takes (or our own YUV, or FFV1's copies coding frames side by side), each frame and a
// repeated one.
#include <algorithm>
#include <cstring>
#include <thread>

#include "record/codecs/ffmpeg_writer.h"
#include "record/codecs/ffv1_checksums.h"
#include "record/yuv_picture.h"

namespace {

int Cores() {
  const unsigned n = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(n, 1u, 16u));
}

// How many copies of FFV1 code frames side by side. Each copy keeps a zeroed output buffer
// of about 160 bytes a pixel (47 MiB at 640x480), so they share a budget of 96 MiB: two
// copies at 640x480, where the lossless recording stays within 64 MiB of FFmpeg's own on the
// same job (a third would not), one at 1280x960. Smaller pictures get more copies.
int IntraCopies(int width, int height) {
  const int64_t perCopy = std::max<int64_t>(int64_t{160} * width * height, 1);
  const int64_t budget = int64_t{96} << 20;
  return static_cast<int>(std::clamp<int64_t>(budget / perCopy, 1, std::min(3, Cores())));
}

// The slice threads of each copy: FFV1 hands out its 16 slices to them as they come free,
// so a count that divides 16 leaves no thread a round of its own at the end.
int IntraThreadsEach(int copies) {
  int threads = std::max(1, Cores() / copies);
  while (16 % threads != 0) ++threads;
  return threads;
}

void LentBuffer(void*, uint8_t*) {}

}  // namespace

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
    video_->thread_count = 1;
    intraOnly = direct_;
  } else if (name == "libx264") {
    // The fast preset at constant quality 22: on these pictures a sixth less work than the
    // medium preset at its 23, and closer to the original (+0.6 dB PSNR, busy, 1280x960),
    // in a file about an eighth larger.
    av_dict_set(&options, "preset", "fast", 0);
    av_dict_set_int(&options, "crf", s.quality >= 0 ? s.quality : 22, 0);
  } else if (name == "libvpx-vp9") {
    // The real-time deadline, rows coded side by side: a third of the good deadline's work
    // (cpu-used 5) on these pictures; at constant quality 28 its frames are as close to the
    // original as the good deadline's at 32 (within 0.5 dB, still and busy), in a file
    // about twice the size.
    av_dict_set_int(&options, "crf", s.quality >= 0 ? s.quality : 28, 0);
    av_dict_set(&options, "b", "0", 0);
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "6", 0);
    av_dict_set(&options, "row-mt", "1", 0);
    video_->thread_count = std::min(Cores(), 8);
  } else if (s.quality >= 0) {
    video_->flags |= AV_CODEC_FLAG_QSCALE;
    video_->global_quality = FF_QP2LAMBDA * s.quality;
  }
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* copies = nullptr;
  if (intraOnly) {
    // The copies leave out the slices' checksums, and the recorder's thread adds them to
    // each packet as it goes to the file: the same bytes, without a copy's slice threads
    // waiting while its one thread works them out. The model, whose header the file
    // carries, keeps them on.
    av_dict_copy(&copies, options, 0);
    av_dict_set(&copies, "slicecrc", "0", 0);
  }
  int rc = avcodec_open2(video_, codec, &options);
  av_dict_free(&options);
  if (rc >= 0 && intraOnly) {
    intra_ = std::make_unique<IntraEncoders>();
    const int copiesOf = IntraCopies(s.width, s.height);
    if (!intra_->Open(
            codec, video_, copies, copiesOf, IntraThreadsEach(copiesOf),
            [this](AVPacket* p) { return Mux(video_, videoStream_, p); }, AddSliceChecksums))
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
  if (avcodec_parameters_from_context(videoStream_->codecpar, video_) < 0)
    return Fail("out of memory");

  if (!intra_) {
    // Three pictures: one being converted, one with the encoder, one waiting.
    feeder_ = std::make_unique<VideoFeeder>();
    videoPacket_ = av_packet_alloc();
    if (!videoPacket_ || !feeder_->Open(video_, 3, [this](AVFrame* picture, std::string* why) {
          return Encode(video_, videoStream_, picture, videoPacket_, why);
        }))
      return Fail("out of memory");
  }
  // 4:2:0 is our own conversion (several times faster than the general one, and the same
  // on every machine); any other format the encoder insists on goes through libswscale.
  ownYuv_ = video_->pix_fmt == AV_PIX_FMT_YUV420P;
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
  av_opt_set_int(sws_, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, 0);
  av_opt_set_int(sws_, "threads", std::min(Cores(), 8), 0);
  if (sws_init_context(sws_, nullptr, nullptr) < 0)
    return Fail("no conversion to the video encoder's pixel format");
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(sws_, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
  source_ = av_frame_alloc();
  if (!source_) return Fail("out of memory");
  source_->format = AV_PIX_FMT_BGR0;
  source_->width = s.width;
  source_->height = s.height;
  return true;
}

uint32_t* FfmpegWriter::VideoBuffer(int* pitchBytes) {
  if (!intra_ || !error_.empty()) return nullptr;
  uint8_t* picture = intra_->NextPicture(pitchBytes);
  if (!picture) Fail(intra_->Error());
  return reinterpret_cast<uint32_t*>(picture);
}

bool FfmpegWriter::WriteVideo(const uint32_t* pixels) {
  if (!error_.empty() || !video_) return false;
  if (intra_) {
    havePicture_ = true;
    return intra_->Encode(reinterpret_cast<const uint8_t*>(pixels), settings_.width * 4,
                          nextVideoPts_++) ||
           Fail(intra_->Error());
  }
  AVFrame* picture = feeder_->Take();
  if (!picture) return Fail(feeder_->Error());
  if (!ConvertInto(picture, pixels)) return false;
  havePicture_ = true;
  held_ = false;
  return feeder_->Give(picture, nextVideoPts_++) || Fail(feeder_->Error());
}

bool FfmpegWriter::ConvertInto(AVFrame* picture, const uint32_t* pixels) {
  const int w = settings_.width, h = settings_.height;
  if (direct_) {
    for (int y = 0; y < h; ++y)
      std::copy(pixels + static_cast<size_t>(y) * w, pixels + static_cast<size_t>(y + 1) * w,
                reinterpret_cast<uint32_t*>(picture->data[0] +
                                            static_cast<ptrdiff_t>(y) * picture->linesize[0]));
  } else if (ownYuv_) {
    ConvertToYuv420(pixels, w, h, w,
                    YuvPlanes{picture->data[0], picture->linesize[0], picture->data[1],
                              picture->linesize[1], picture->data[2], picture->linesize[2]});
  } else {
    // The caller's pixels, lent for the call: a frame without a buffer would be copied.
    auto* data = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels));
    source_->buf[0] = av_buffer_create(data, static_cast<size_t>(w) * h * 4, LentBuffer, nullptr,
                                       AV_BUFFER_FLAG_READONLY);
    if (!source_->buf[0]) return Fail("out of memory");
    source_->data[0] = data;
    source_->linesize[0] = w * 4;
    const int rc = sws_scale_frame(sws_, picture, source_);
    av_buffer_unref(&source_->buf[0]);
    source_->data[0] = nullptr;
    if (rc < 0) return Fail("cannot convert the picture: " + AvErrorText(rc));
  }
  return true;
}

bool FfmpegWriter::RepeatVideo() {
  if (!error_.empty() || !video_ || !havePicture_) return false;
  if (intra_) return intra_->Repeat(nextVideoPts_++) || Fail(intra_->Error());
  // Held: the picture on show stays for this slot too. Every container we write stamps each
  // frame with its time, so the one before lasts until the next; an inter-coded encoder
  // handed the same picture would still analyse it (and a packet of it cannot simply be
  // sent again, as it codes a change from the frame before).
  ++nextVideoPts_;
  held_ = true;
  return true;
}

// A held picture at the end is coded once more in the last slot, so the stream lasts to it.
bool FfmpegWriter::EndHeldVideo() {
  if (!held_ || intra_ || !video_ || !havePicture_) return true;
  held_ = false;
  return feeder_->GiveLastAgain(nextVideoPts_ - 1) || Fail(feeder_->Error());
}
