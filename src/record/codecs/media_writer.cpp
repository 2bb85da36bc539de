// The recording's file: the container, the sound's encoder, the file written through our
// own descriptor under a ".part" name until it is complete, and the module's entry points.
// The picture's encoder is in video_stream.cpp.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/ascii.h"
#include "record/codecs/ffmpeg_writer.h"
#include "record/codecs/intra_encoders.h"
#include "record/codecs/part_file.h"

namespace {

// The extension in lower case without its dot, or empty. "clip.MKV" gives "mkv", while in
// "/a.b/clip" the last dot comes before the last slash, belongs to the directory and is ignored.
std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return AsciiLower(path.substr(dot + 1));
}

// libavformat's write callback. write may take fewer bytes than asked, so the loop goes on from
// where it stopped and retries after a signal. A result of 0 is turned into EIO, as retrying it
// could loop for ever.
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
  // AVSEEK_SIZE is a question about the file's length and not a move, so it must be answered
  // before whence is used as a seek origin. AVSEEK_FORCE is only a hint bit and is masked off.
  const int64_t at =
      whence == AVSEEK_SIZE ? PartFileSize(fd) : SeekPartFile(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

// One row for each file name ending: the muxer and the encoders used when the settings name none.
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

// The result points into the static table, so it needs no freeing and stays valid; null means an
// unknown ending.
const Defaults* ContainerFor(const std::string& path) {
  const std::string ext = Extension(path);
  for (const Defaults& d : kContainers)
    if (ext == d.extension) return &d;
  return nullptr;
}

// Whether this build has the container and its encoders (the Windows build has no MP4).
bool Offered(const Defaults& d) {
  return av_guess_format(d.format, nullptr, nullptr) && avcodec_find_encoder_by_name(d.audio) &&
         (!d.video || avcodec_find_encoder_by_name(d.video));
}

// ".webm or .mkv": the names this build records pictures (or only sound) to.
std::string OfferedNames(bool video) {
  std::vector<std::string> names;
  for (const Defaults& d : kContainers)
    if ((d.video != nullptr) == video && Offered(d))
      names.push_back(std::string(".") + d.extension);
  std::string text;
  // The last name is joined with " or " and the earlier ones with commas: three names read ".mp4,
  // .webm or .mkv".
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text.empty() ? "(none: this build records nothing)" : text;
}

// Some encoders hand out packets in a buffer sized for the worst case; the muxer holds
// packets while it interleaves, so those are cut to their size. False when there is no
// memory for the copy.
bool ShrinkPacketBuffer(AVPacket* packet) {
  // Cutting costs a copy, so it is done only for real waste: a packet of 100000 bytes keeps its
  // buffer up to 265536 bytes. A packet without a buffer of its own has nothing to cut.
  if (!packet->buf || packet->buf->size <= 2 * static_cast<size_t>(packet->size) + 65536)
    return true;
  AVBufferRef* exact =
      av_buffer_alloc(static_cast<size_t>(packet->size) + AV_INPUT_BUFFER_PADDING_SIZE);
  if (!exact) return false;
  std::memcpy(exact->data, packet->data, static_cast<size_t>(packet->size));
  // FFmpeg expects zeroed padding after a packet's data, as its readers may run a little past the
  // end.
  std::memset(exact->data + packet->size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  // This drops only the packet's own reference; another holder of the old buffer still has its
  // bytes.
  av_buffer_unref(&packet->buf);
  packet->buf = exact;
  packet->data = exact->data;
  return true;
}

// Whether the container writes a header for a stream of this opened encoder, into memory.
bool ContainerTakes(const AVOutputFormat* format, const AVCodecContext* ctx) {
  AVFormatContext* probe = nullptr;
  if (avformat_alloc_output_context2(&probe, format, nullptr, nullptr) < 0 || !probe) return true;
  bool takes = true;
  AVStream* stream = avformat_new_stream(probe, nullptr);
  if (stream && avcodec_parameters_from_context(stream->codecpar, ctx) >= 0 &&
      avio_open_dyn_buf(&probe->pb) >= 0) {
    stream->time_base = ctx->time_base;
    probe->flags |= AVFMT_FLAG_BITEXACT;
    // Just the "experimental" refusal counts as a no. Any other failure here, like one while
    // setting up the probe, answers yes and is left for the real header to report.
    takes = avformat_write_header(probe, nullptr) != AVERROR_EXPERIMENTAL;
    uint8_t* bytes = nullptr;
    avio_close_dyn_buf(probe->pb, &bytes);
    av_free(bytes);
    // The dynamic buffer is already closed, so the context must not keep a pointer to it.
    probe->pb = nullptr;
  }
  avformat_free_context(probe);
  return takes;
}

}  // namespace

bool FfmpegWriter::Start(const MediaSettings& s, std::string* error) {
  settings_ = s;
  const Defaults* container = ContainerFor(s.path);
  // When the caller names a codec, a missing default encoder does not rule the container out; the
  // lookups below judge the encoders really used.
  const bool chosen = !s.videoCodec.empty() || !s.audioCodec.empty();
  if (!container || (s.video && !container->video) || (!chosen && !Offered(*container))) {
    *error = "cannot record to " + s.path + ": the name must end in " + OfferedNames(s.video);
    return false;
  }
  const AVOutputFormat* format = av_guess_format(container->format, nullptr, nullptr);
  if (!format) {
    *error = std::string("cannot record to ") + s.path + ": this build has no " +
             container->format + " container";
    return false;
  }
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
    // The query gives 1 for a codec the container can hold, 0 for one it cannot and a negative
    // code when it does not know; not knowing is treated as a refusal.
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
  // The format is passed explicitly because the ".part" name says nothing about the container.
  if (avformat_alloc_output_context2(&format_, format, nullptr, partPath_.c_str()) < 0 ||
      !format_) {
    *error = "cannot record to " + s.path + ": out of memory";
    return false;
  }
  // The same inputs give the same file: no dates or library versions inside.
  format_->flags |= AVFMT_FLAG_BITEXACT;
  packet_ = av_packet_alloc();
  // The comma expression copies the kept error out to the caller and makes the return value false.
  if (s.video && !OpenVideo(s, videoCodec)) return *error = error_, false;
  if (!OpenAudio(s, audioCodec)) return *error = error_, false;

  // A muxer may refuse a codec only when it writes its header (FLAC in MP4 is an
  // experimental feature there): asked first, so the run does not start.
  for (AVCodecContext* ctx : {video_, audio_}) {
    if (!ctx || ContainerTakes(format, ctx)) continue;
    *error = "cannot record to " + s.path + ": a " + container->extension + " file cannot hold " +
             (ctx == video_ ? "video" : "audio") + " in \"" + ctx->codec->name + "\"";
    return false;
  }
  // The file is created only after the encoders are open and the container has accepted them, so a
  // refused combination never touches the disk.
  if (!OpenFile()) return *error = error_, false;
  int rc = 0;
  AVDictionary* options = nullptr;
  // With faststart the muxer moves the index ahead of the media when the trailer is written, so
  // playback can begin before the whole file has arrived.
  if (std::string(container->format) == "mp4") av_dict_set(&options, "movflags", "+faststart", 0);
  rc = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (rc < 0) {
    *error = "cannot write " + partPath_ + ": " + AvErrorText(rc);
    return false;
  }
  headerWritten_ = true;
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
      // A higher rate replaces a lower one or a more distant higher one. For 44100 with a list of
      // 48000, 24000 and 16000, best becomes 48000 and stays there. With 8000 listed before 48000,
      // it is 8000 first and then 48000. If no rate is high enough, the first one listed remains.
      if (*r > s.sampleRate && (best == 0 || *r < best || best < s.sampleRate)) best = *r;
      if (best == 0) best = *r;
    }
    rate = best;
  }
  AVSampleFormat format = AV_SAMPLE_FMT_S16;
  if (codec->sample_fmts) {
    // The encoder's first format is the fallback, but interleaved 16-bit is taken when listed,
    // since the incoming samples already have that form.
    format = codec->sample_fmts[0];
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == AV_SAMPLE_FMT_S16) format = *f;
  }
  audio_->sample_rate = rate;
  audio_->sample_fmt = format;
  av_channel_layout_default(&audio_->ch_layout, 2);
  // One tick is one sample, which is why EncodeAudioFrom can advance the timestamp by the number
  // of samples in each frame.
  audio_->time_base = AVRational{1, rate};
  audio_->flags |= AV_CODEC_FLAG_BITEXACT;
  const std::string name = codec->name;
  if (name == "aac") audio_->bit_rate = 192000;
  if (name == "libopus" || name == "opus") audio_->bit_rate = 128000;
  // FFmpeg's own Opus encoder is marked experimental, and avcodec_open2 refuses it without this
  // setting.
  if (name == "opus") audio_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  // Such containers keep the codec's setup data in their header. The flag has to be set before the
  // encoder opens, because that data is produced then and copied to the stream below.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(audio_, codec, nullptr);
  if (rc < 0)
    return Fail(std::string("cannot start the audio encoder ") + name + ": " + AvErrorText(rc));
  // An encoder with a fixed frame size must be fed exactly that many samples at a time. Those that
  // take any number, such as PCM, get 4096.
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
  // The resampler always takes interleaved 16-bit stereo at the caller's rate and gives the
  // encoder's rate and format, so the code after it needs no special case for equal rates.
  if (swr_alloc_set_opts2(&swr_, &audio_->ch_layout, format, rate, &stereo, AV_SAMPLE_FMT_S16,
                          s.sampleRate, 0, nullptr) < 0 ||
      swr_init(swr_) < 0)
    return Fail("no conversion to the audio encoder's samples");
  // Two frames is only the starting size; the FIFO grows when more is written to it.
  fifo_ = av_audio_fifo_alloc(format, 2, audioFrameSize_ * 2);
  sound_ = av_frame_alloc();
  if (!fifo_ || !sound_) return Fail("out of memory");
  return true;
}

// Cuts the FIFO into encoder frames. With 1024 samples a frame and 2500 waiting, two frames go out
// and 452 samples stay for the next call. With flush those 452 go out as a short frame, which a
// fixed-size encoder accepts only as its last, so flush belongs to Finish alone.
bool FfmpegWriter::EncodeAudioFrom(bool flush) {
  while (av_audio_fifo_size(fifo_) >= audioFrameSize_ || (flush && av_audio_fifo_size(fifo_) > 0)) {
    const int n = std::min(audioFrameSize_, av_audio_fifo_size(fifo_));
    // The encoder may still hold the previous frame's buffer, so each round lets go of it and
    // allocates a new one.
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
    // Long input is converted in pieces, which bounds the conversion buffer. A frame here is a
    // left and right pair, hence the step of n * 2 samples below.
    const int n = static_cast<int>(std::min<size_t>(frames, 8192));
    const int room = swr_get_out_samples(swr_, n);
    if (room > convertedCapacity_) {
      // av_samples_alloc puts every plane in one block that starts at the first pointer, so
      // freeing that pointer frees them all.
      if (!converted_.empty()) av_freep(&converted_[0]);
      converted_.assign(8, nullptr);
      if (av_samples_alloc(converted_.data(), nullptr, 2, room, audio_->sample_fmt, 0) < 0)
        return Fail("out of memory");
      convertedCapacity_ = room;
    }
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    const int out = swr_convert(swr_, converted_.data(), room, in, n);
    if (out < 0) return Fail("cannot convert the sound");
    // The resampler may keep the whole input back and give nothing yet; those samples come out in
    // later calls or in Finish.
    if (out > 0 &&
        av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_.data()), out) < out)
      return Fail("out of memory");
    if (!EncodeAudioFrom(false)) return false;
    samples += static_cast<size_t>(n) * 2;
    frames -= static_cast<size_t>(n);
  }
  return true;
}

bool FfmpegWriter::Send(AVCodecContext* ctx, AVStream* stream, AVFrame* frame) {
  std::string why;
  return Encode(ctx, stream, frame, packet_, &why) || Fail(why);
}

// The frame to the encoder (null: the end) and what it gives back to the file; on the
// writer's thread or the video feeder's, so failures are told, not kept.
bool FfmpegWriter::Encode(AVCodecContext* ctx, AVStream* stream, AVFrame* frame, AVPacket* packet,
                          std::string* why) {
  int rc = avcodec_send_frame(ctx, frame);
  // EOF means the encoder has already been told the end, and is let through so that its remaining
  // packets are still collected. EAGAIN does not arise in normal use, because each call empties
  // the encoder before it returns.
  if (rc < 0 && rc != AVERROR_EOF) return *why = "the encoder failed: " + AvErrorText(rc), false;
  for (;;) {
    rc = avcodec_receive_packet(ctx, packet);
    // EAGAIN means the encoder wants more input and EOF that it is finished; both end the call
    // normally.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return *why = "the encoder failed: " + AvErrorText(rc), false;
    if (!MuxPacket(ctx, stream, packet, why)) return false;
  }
}

bool FfmpegWriter::Mux(AVCodecContext* ctx, AVStream* stream, AVPacket* packet) {
  std::string why;
  return MuxPacket(ctx, stream, packet, &why) || Fail(why);
}

bool FfmpegWriter::MuxPacket(AVCodecContext* ctx, AVStream* stream, AVPacket* packet,
                             std::string* why) {
  // The muxer may change the stream's time base when it writes the header, so the conversion reads
  // it for each packet and does not assume the encoder's.
  av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
  packet->stream_index = stream->index;
  // Sound and video packets can come from different threads, and the format context takes one call
  // at a time.
  std::lock_guard<std::mutex> lock(muxMutex_);
  if (!ShrinkPacketBuffer(packet)) return *why = "out of memory", false;
  // The muxer takes over the packet's reference and leaves the packet blank, so the caller can use
  // the same one for the next.
  const int rc = av_interleaved_write_frame(format_, packet);
  if (rc < 0) return *why = "cannot write " + partPath_ + ": " + AvErrorText(rc), false;
  return true;
}

// Empties the stages in the order data passes through them: resampler, FIFO, video helpers, the
// encoders' own delayed packets, trailer, file. Moving a step up would lose what the stage before
// it still holds. After a failure the remaining steps are skipped and the part file is removed. A
// second call does no work and repeats the result from error_.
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
        // Null input asks the resampler for the samples it holds back for its filter.
        const int out = swr_convert(swr_, planes.data(), room, nullptr, 0);
        if (out > 0) av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes.data()), out);
        av_freep(&planes[0]);
      }
    }
    ok = EncodeAudioFrom(true);
  }
  if (ok && intra_ && !intra_->Drain()) ok = Fail(intra_->Error());
  if (ok) ok = EndHeldVideo();
  if (ok && feeder_ && !feeder_->Drain()) ok = Fail(feeder_->Error());
  // A null frame tells the encoder that no more follow, so it must come after the feeder's last
  // frame. With intra_ the copies code the pictures and Drain has already written them.
  if (ok && video_ && !intra_) ok = Send(video_, videoStream_, nullptr);
  if (ok && audio_) ok = Send(audio_, audioStream_, nullptr);
  if (ok) {
    const int rc = av_write_trailer(format_);
    if (rc < 0) ok = Fail("cannot write " + partPath_ + ": " + AvErrorText(rc));
  }
  if (ok && fileOpen_) ok = CloseFile();
  // The rename comes after a successful close, so the final name appears only once the data has
  // been handed over without an error.
  if (ok && !MovePartFile(partPath_, settings_.path))
    ok = Fail("cannot rename " + partPath_ + " to " + settings_.path);
  if (!ok) Abandon();
  Release();
  return ok;
}

bool FfmpegWriter::OpenFile() {
  fd_ = CreatePartFile(partPath_);
  if (fd_ < 0) return Fail("cannot write " + partPath_ + ": " + std::strerror(errno));
  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  // The callbacks receive the address of fd_, not its value, so the writer must stay at the same
  // address while the file is open.
  AVIOContext* io =
      buffer ? avio_alloc_context(buffer, kBufferBytes, 1, &fd_, nullptr, WritePacket, SeekFile)
             : nullptr;
  if (!io) {
    // The I/O context would have owned the buffer; as it was not created, the buffer is still ours
    // to free.
    av_free(buffer);
    close(fd_);
    fd_ = -1;
    return Fail("cannot record to " + settings_.path + ": out of memory");
  }
  format_->pb = io;
  // Tells libavformat that the I/O context is the caller's, so CloseFile is what frees it.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  fileOpen_ = true;
  return true;
}

bool FfmpegWriter::CloseFile() {
  if (!fileOpen_) return true;
  fileOpen_ = false;
  AVIOContext* io = format_ ? format_->pb : nullptr;
  bool ok = true;
  if (io) {
    avio_flush(io);
    // The I/O context remembers a write error, so one from an earlier packet also shows up here
    // after the flush.
    if (io->error < 0) ok = Fail("cannot write " + partPath_ + ": " + AvErrorText(io->error));
    // The buffer is freed through the context because libavformat may have replaced the one
    // allocated in OpenFile.
    av_freep(&io->buffer);
    avio_context_free(&io);
    format_->pb = nullptr;
  }
  if (fd_ >= 0) {
    // close can report a write the system had put off, so its result counts too, unless an error
    // has already been recorded.
    if (close(fd_) != 0 && ok) ok = Fail("cannot write " + partPath_ + ": " + std::strerror(errno));
    fd_ = -1;
  }
  return ok;
}

// Closes the file first and then removes it. partPath_ is still empty when Start failed before
// choosing a name, and then there is nothing to remove.
void FfmpegWriter::Abandon() {
  finished_ = true;
  CloseFile();
  if (!partPath_.empty()) RemovePartFile(partPath_);
  Release();
}

// May run more than once, as Finish calls it again after Abandon, so each pointer is null once
// freed. The helpers with threads go before the contexts those threads may be using, and CloseFile
// goes before format_, through which it finds the I/O context.
void FfmpegWriter::Release() {
  intra_.reset();
  feeder_.reset();
  av_packet_free(&videoPacket_);
  CloseFile();
  if (!converted_.empty() && converted_[0]) av_freep(&converted_[0]);
  converted_.clear();
  convertedCapacity_ = 0;
  sws_freeContext(sws_);
  sws_ = nullptr;
  swr_free(&swr_);
  if (fifo_) av_audio_fifo_free(fifo_);
  fifo_ = nullptr;
  av_frame_free(&source_);
  av_frame_free(&sound_);
  av_packet_free(&packet_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  if (format_) avformat_free_context(format_);
  format_ = nullptr;
}

std::unique_ptr<MediaWriter> MediaWriter::Open(const MediaSettings& settings, std::string* error) {
  // This setting holds for the whole process, not just this writer; failures reach the caller
  // through error instead.
  av_log_set_level(AV_LOG_QUIET);
  auto writer = std::make_unique<FfmpegWriter>();
  if (!writer->Start(settings, error)) {
    // Start can fail with the part file already created, and this removes it along with whatever
    // was allocated.
    writer->Abandon();
    return nullptr;
  }
  return writer;
}

bool IsRecordableName(const std::string& path, bool soundOnly) {
  const Defaults* d = ContainerFor(path);
  // The match is exact in both directions: a container with a video encoder in its row is refused
  // for sound only, so ".mkv" is true for pictures and false for sound alone.
  return d && (soundOnly ? d->video == nullptr : d->video != nullptr) && Offered(*d);
}

// The module's entry points (media_loader.cpp finds them): plain C names, so the reader
// needs no mangled name to reach them.
extern "C" MediaWriter* VkmagOpenMediaWriter(const MediaSettings* settings, std::string* error) {
  // Ownership passes to the caller as a plain pointer, null on failure with the reason in error.
  // Both arguments must point to real objects.
  return MediaWriter::Open(*settings, error).release();
}
extern "C" bool VkmagIsRecordableName(const std::string* path, bool soundOnly) {
  return IsRecordableName(*path, soundOnly);
}
