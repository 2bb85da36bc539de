/*
 * Reads media files back through FFmpeg as stream facts, RGB pictures or stereo samples. Each
 * entry point opens an Input and picks the best stream of a type; the two decoding ones then open
 * a Decoder on it and pass a converting callback to DecodeStream, which runs the packet loop.
 * Input and Decoder release their FFmpeg state when they go out of scope, while the converters are
 * freed by hand after the loop.
 */
#include "decoded_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace {

struct Input {
  AVFormatContext* format = nullptr;
  // Also runs after a failed open: avformat_open_input then leaves the pointer null, and closing
  // null does nothing.
  ~Input() { avformat_close_input(&format); }
  bool Open(const std::string& path) {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    return avformat_find_stream_info(format, nullptr) >= 0;
  }
  // Returns a negative value when the file has no such stream, so callers check it before indexing
  // streams.
  int Stream(AVMediaType type) const {
    return av_find_best_stream(format, type, -1, -1, nullptr, 0);
  }
};

struct Decoder {
  AVCodecContext* ctx = nullptr;
  ~Decoder() { avcodec_free_context(&ctx); }
  bool Open(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return false;
    ctx = avcodec_alloc_context3(codec);
    if (!ctx || avcodec_parameters_to_context(ctx, stream->codecpar) < 0) return false;
    // Has to be set before avcodec_open2, which starts the threads.
    ctx->thread_count = 4;
    return avcodec_open2(ctx, codec, nullptr) >= 0;
  }
};

// Feeds every packet of `index` through the decoder, then drains it.
template <typename OnFrame>
bool DecodeStream(Input& in, int index, Decoder& dec, OnFrame onFrame) {
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Takes frames until the decoder has none ready. One packet may yield no frame or several, and
  // emptying the decoder after each send leaves it room for the next packet.
  auto drain = [&] {
    while (avcodec_receive_frame(dec.ctx, frame) >= 0) {
      onFrame(frame);
      av_frame_unref(frame);
    }
  };
  bool ok = true;
  while (av_read_frame(in.format, packet) >= 0) {
    if (packet->stream_index == index) {
      // A refused packet makes the final result false, but decoding goes on with the packets after
      // it.
      if (avcodec_send_packet(dec.ctx, packet) < 0) ok = false;
      drain();
    }
    // Packets of other streams are skipped above but still need their data released here.
    av_packet_unref(packet);
  }
  // A null packet marks the end of input, so the decoder gives up the frames it still holds for
  // reordering or threading.
  avcodec_send_packet(dec.ctx, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  return ok;
}

}  // namespace

MediaInfo ProbeMedia(const std::string& path) {
  MediaInfo info;
  Input in;
  if (!in.Open(path)) {
    info.error = "cannot open " + path;
    return info;
  }
  info.opened = true;
  // FFmpeg counts in AV_TIME_BASE units, so 2500000 becomes 2.5 seconds; an unknown duration is
  // negative and becomes 0.
  info.duration = in.format->duration > 0 ? in.format->duration / double(AV_TIME_BASE) : 0;
  const int v = in.Stream(AVMEDIA_TYPE_VIDEO);
  if (v >= 0) {
    const AVStream* s = in.format->streams[v];
    info.videoCodec = avcodec_get_name(s->codecpar->codec_id);
    info.width = s->codecpar->width;
    info.height = s->codecpar->height;
    // A zero numerator means the average rate is unknown. Both halves of the fraction test it, so
    // they come from the same source.
    info.fpsNum = s->avg_frame_rate.num ? s->avg_frame_rate.num : s->r_frame_rate.num;
    info.fpsDen = s->avg_frame_rate.num ? s->avg_frame_rate.den : s->r_frame_rate.den;
  }
  const int a = in.Stream(AVMEDIA_TYPE_AUDIO);
  if (a >= 0) {
    const AVStream* s = in.format->streams[a];
    info.audioCodec = avcodec_get_name(s->codecpar->codec_id);
    info.sampleRate = s->codecpar->sample_rate;
    info.channels = s->codecpar->ch_layout.nb_channels;
  }
  return info;
}

int DecodeVideo(const std::string& path,
                const std::function<void(int index, const std::vector<uint8_t>& rgb)>& onFrame) {
  Input in;
  if (!in.Open(path)) return -1;
  const int index = in.Stream(AVMEDIA_TYPE_VIDEO);
  Decoder dec;
  if (index < 0 || !dec.Open(in.format->streams[index])) return -1;
  SwsContext* sws = nullptr;
  std::vector<uint8_t> rgb;
  int count = 0;
  bool ok = DecodeStream(in, index, dec, [&](AVFrame* f) {
    // Reuses the context while size and format stay the same and rebuilds it if they change. The
    // size is kept, and the rounding flags make the pixels repeatable for exact comparison.
    sws = sws_getCachedContext(
        sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
        AV_PIX_FMT_RGB24, SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    rgb.resize(static_cast<size_t>(f->width) * f->height * 3);
    uint8_t* dst[1] = {rgb.data()};
    int stride[1] = {f->width * 3};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    // The buffer is reused for the next frame, so a callback that wants to keep the picture must
    // copy it.
    onFrame(count++, rgb);
  });
  sws_freeContext(sws);
  return ok ? count : -1;
}

bool DecodeAudio(const std::string& path, std::vector<int16_t>* samples, int* rate) {
  Input in;
  if (!in.Open(path)) return false;
  const int index = in.Stream(AVMEDIA_TYPE_AUDIO);
  Decoder dec;
  if (index < 0 || !dec.Open(in.format->streams[index])) return false;
  SwrContext* swr = nullptr;
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  *rate = dec.ctx->sample_rate;
  samples->clear();
  bool ok = DecodeStream(in, index, dec, [&](AVFrame* f) {
    // Built from the first decoded frame, whose format and layout are the real input. Both rates
    // are equal, so only sample format and channels are converted.
    if (!swr) {
      swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, f->sample_rate, &f->ch_layout,
                          static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
      swr_init(swr);
    }
    // Two values per stereo frame, plus 64 to match the 32 spare frames offered below: 1024 input
    // frames give 2112 values, room for 1056 frames.
    std::vector<int16_t> out(static_cast<size_t>(f->nb_samples) * 2 + 64);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const int n = swr_convert(swr, dst, f->nb_samples + 32,
                              const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    // n counts frames per channel, so n * 2 values are kept; an error is negative and adds
    // nothing.
    if (n > 0) samples->insert(samples->end(), out.begin(), out.begin() + n * 2);
  });
  swr_free(&swr);
  return ok;
}
