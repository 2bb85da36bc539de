// The lossless recording's video coding: FFV1 copies coding frames side by side, and the
// slices' checksums added on the packets' way to the file. Whatever the number of copies and
// whichever copy codes which frame, the packets must be the bytes one FFV1 encoder with its
// own error detection gives, in the frames' order, and a decoder must find the checksums
// good, and find a damaged slice.
#include "record/codecs/intra_encoders.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "record/codecs/ffv1_checksums.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// At four bytes a pixel, a row is 640 bytes and a frame 76800.
constexpr int kWidth = 160, kHeight = 120;
using Bytes = std::vector<uint8_t>;

// BGR0 frames unlike each other and unlike any one colour: random blocks on a gradient.
std::vector<Bytes> Frames(int count) {
  // The seed is fixed and the standard defines this generator's output, so each run codes the same
  // frames.
  std::mt19937 random(7);
  std::vector<Bytes> frames;
  for (int f = 0; f < count; ++f) {
    // The fourth byte of each pixel stays 0; DecodeChecked compares it along with the colours.
    Bytes pixels(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
        // The random 8x8 blocks lie on diagonals that shift with the frame: the block at the top
        // left is random in frame 0 and plain gradient in frame 1, where the fifth block of the
        // top row is random instead.
        const bool block = ((x / 8 + y / 8 + f) % 5) == 0;
        p[0] = static_cast<uint8_t>(block ? random() : x + f);
        p[1] = static_cast<uint8_t>(block ? random() : y * 2);
        p[2] = static_cast<uint8_t>(block ? random() : (x ^ y) + 3 * f);
      }
    frames.push_back(std::move(pixels));
  }
  return frames;
}

struct ContextFree {
  // avcodec_free_context wants the pointer's address so that it can null it; here that is only the
  // deleter's own copy.
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using Context = std::unique_ptr<AVCodecContext, ContextFree>;

// The slicecrc entry is all that differs between the two settings, so their packets can be
// compared byte for byte once checksums are added. The caller frees the dictionary.
AVDictionary* Ffv1Options(bool checksums) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "level", "3", 0);
  av_dict_set(&options, "slices", "16", 0);
  av_dict_set(&options, "slicecrc", checksums ? "1" : "0", 0);
  return options;
}

// Gives a null Context when the encoder does not open, which callers test for.
Context OpenFfv1(bool checksums) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
  Context c(avcodec_alloc_context3(codec));
  c->width = kWidth;
  c->height = kHeight;
  c->pix_fmt = AV_PIX_FMT_BGR0;
  c->time_base = AVRational{1, 60};
  c->framerate = AVRational{60, 1};
  // Each frame is a key frame and depends on no other, so a packet's bytes do not depend on which
  // copy coded the frame or what that copy coded before.
  c->gop_size = 1;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  AVDictionary* options = Ffv1Options(checksums);
  const int rc = avcodec_open2(c.get(), codec, &options);
  // avcodec_open2 takes out the entries it used and leaves the rest in the dictionary, so it is
  // freed whether or not opening worked.
  av_dict_free(&options);
  if (rc < 0) c.reset();
  return c;
}

// One encoder, the frames one after another.
std::vector<Bytes> EncodeAlone(AVCodecContext* c, const std::vector<Bytes>& frames) {
  std::vector<Bytes> packets;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  for (size_t i = 0; i < frames.size(); ++i) {
    // av_frame_unref at the end of each round resets these fields, and av_frame_get_buffer needs
    // them to size the new buffer.
    frame->format = c->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame, 0);
    // Copied row by row because linesize may be larger than the 640 bytes of a row.
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0],
                  frames[i].data() + static_cast<size_t>(y) * kWidth * 4, kWidth * 4);
    frame->pts = static_cast<int64_t>(i);
    // Counts on a packet coming out for each frame at once. A failure leaves the list short, which
    // callers catch by comparing sizes.
    if (avcodec_send_frame(c, frame) < 0 || avcodec_receive_packet(c, packet) < 0) break;
    packets.emplace_back(packet->data, packet->data + packet->size);
    av_packet_unref(packet);
    av_frame_unref(frame);
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  return packets;
}

Bytes Data(const AVPacket* p) {
  return Bytes(p->data, p->data + p->size);
}

TEST(SliceChecksums, AddedToFramesCodedWithoutThemGiveTheEncodersOwnBytes) {
  const std::vector<Bytes> frames = Frames(4);
  Context with = OpenFfv1(true), without = OpenFfv1(false);
  ASSERT_TRUE(with && without);
  const std::vector<Bytes> expected = EncodeAlone(with.get(), frames);
  const std::vector<Bytes> bare = EncodeAlone(without.get(), frames);
  ASSERT_EQ(expected.size(), frames.size());
  ASSERT_EQ(bare.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    // Without this, a slicecrc option that had no effect would make the comparison below
    // meaningless.
    ASSERT_NE(bare[i], expected[i]) << "frame " << i << ": the encoder left its checksums on";
    AVPacket* p = av_packet_alloc();
    ASSERT_EQ(av_new_packet(p, static_cast<int>(bare[i].size())), 0);
    std::memcpy(p->data, bare[i].data(), bare[i].size());
    ASSERT_TRUE(AddSliceChecksums(p)) << "frame " << i;
    EXPECT_EQ(Data(p), expected[i]) << "frame " << i;
    av_packet_free(&p);
  }
}

TEST(SliceChecksums, APacketWhoseSlicesDoNotAddUpIsLeftAsItIs) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Without checksums, each slice ends in its length as three bytes, high byte first, so the
  // slices are found from the packet's end. The second case claims 9 bytes with only 2 before the
  // length. In the third, the last slice is sound (length 1, the byte 0xAA), but the one before it
  // claims 9 with only 1 there, so every length must be checked before anything is changed.
  const Case cases[] = {
      {"shorter than a length", {0x00, 0x01}},
      {"a length past the start", {0xAA, 0xBB, 0x00, 0x00, 0x09}},
      {"a good slice after a bad one", {0x07, 0x00, 0x00, 0x09, 0xAA, 0x00, 0x00, 0x01}},
  };
  for (const Case& c : cases) {
    AVPacket* p = av_packet_alloc();
    ASSERT_EQ(av_new_packet(p, static_cast<int>(c.bytes.size())), 0);
    std::memcpy(p->data, c.bytes.data(), c.bytes.size());
    // Kept to show that the packet still holds the same buffer, not a new one with equal bytes.
    const AVBufferRef* buffer = p->buf;
    EXPECT_FALSE(AddSliceChecksums(p)) << c.name;
    EXPECT_EQ(p->buf, buffer) << c.name;
    EXPECT_EQ(Data(p), c.bytes) << c.name;
    av_packet_free(&p);
  }
  // A newly allocated packet has null data and size 0.
  AVPacket* empty = av_packet_alloc();
  EXPECT_FALSE(AddSliceChecksums(empty));
  EXPECT_FALSE(AddSliceChecksums(nullptr));
  av_packet_free(&empty);
}

struct Written {
  Bytes bytes;
  int64_t pts;
};

// The copies as the recorder runs them: without their own checksums, each packet completed
// on its way to the sink. Frame i is coded at pts i (with a repeat after every third).
std::vector<Written> EncodeWithCopies(int copies, const std::vector<Bytes>& frames,
                                      std::string* error) {
  // The model is opened with checksums on while the copies get options with them off;
  // AddSliceChecksums, passed to Open as the last step before the sink, makes up the difference.
  Context model = OpenFfv1(true);
  // Declared before the encoders so that it outlives the sink, which refers to it.
  std::vector<Written> written;
  IntraEncoders encoders;
  AVDictionary* options = Ffv1Options(false);
  const bool opened = encoders.Open(
      avcodec_find_encoder(AV_CODEC_ID_FFV1), model.get(), options, copies, 2,
      [&](AVPacket* p) {
        written.push_back({Data(p), p->pts});
        return true;
      },
      AddSliceChecksums);
  av_dict_free(&options);
  int64_t pts = 0;
  bool ok = opened;
  for (size_t i = 0; i < frames.size() && ok; ++i) {
    int pitch = 0;
    // The picture is filled in place at the encoders' own pitch and then handed back through
    // Encode.
    uint8_t* picture = encoders.NextPicture(&pitch);
    ok = picture != nullptr;
    for (int y = 0; ok && y < kHeight; ++y)
      std::memcpy(picture + static_cast<ptrdiff_t>(y) * pitch,
                  frames[i].data() + static_cast<size_t>(y) * kWidth * 4, kWidth * 4);
    ok = ok && encoders.Encode(picture, pitch, pts++);
    // Repeats take a pts of their own: frames 0, 1 and 2 get 0, 1 and 2, the repeat gets 3, and
    // frame 3 gets 4.
    if (ok && i % 3 == 2) ok = encoders.Repeat(pts++);
  }
  // Packets may still be outstanding after the last frame, so the list is complete only after
  // Drain.
  ok = ok && encoders.Drain();
  if (!ok) *error = encoders.Error();
  return written;
}

TEST(IntraEncoders, AnyNumberOfCopiesWritesTheOneEncodersPacketsInOrder) {
  const std::vector<Bytes> frames = Frames(14);
  Context alone = OpenFfv1(true);
  ASSERT_TRUE(alone);
  const std::vector<Bytes> expected = EncodeAlone(alone.get(), frames);
  for (int copies : {1, 2, 3}) {
    std::string error;
    const std::vector<Written> written = EncodeWithCopies(copies, frames, &error);
    EXPECT_EQ(error, "") << copies << " copies";
    // 14 frames bring 4 repeats, after frames 2, 5, 8 and 11, so 18 packets are due.
    ASSERT_EQ(written.size(), frames.size() + frames.size() / 3) << copies << " copies";
    size_t frame = 0;
    for (size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i].pts, static_cast<int64_t>(i)) << copies << " copies, packet " << i;
      // A repeat is the frame before it again.
      const bool repeat = i % 4 == 3;
      // Packets 0 to 4 show frames 0, 1, 2, 2 and 3.
      const size_t shown = repeat ? frame - 1 : frame++;
      EXPECT_EQ(written[i].bytes, expected[shown]) << copies << " copies, packet " << i;
    }
  }
}

// Global because FFmpeg's log callback is a plain function pointer and cannot carry a capture.
int logged_errors = 0;
void CountErrors(void*, int level, const char*, va_list) {
  // Lower levels are graver, so this counts fatal messages as well as errors.
  if (level <= AV_LOG_ERROR) ++logged_errors;
}

// What a decoder checking every checksum makes of the packets: how many frames come out as
// they went in, or -1 when it finds an error.
int DecodeChecked(const std::vector<Bytes>& packets, const std::vector<Bytes>& frames) {
  Context model = OpenFfv1(true);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FFV1);
  Context d(avcodec_alloc_context3(codec));
  d->width = kWidth;
  d->height = kHeight;
  // The first flag has the checksums verified, the second turns a mismatch into a failed call.
  d->err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
  // The context frees its extradata itself, so the memory must come from FFmpeg's allocator, with
  // zeroed padding after the data. The decoder reads the stream's settings from here, including
  // whether slices carry checksums.
  d->extradata = static_cast<uint8_t*>(
      av_mallocz(static_cast<size_t>(model->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
  std::memcpy(d->extradata, model->extradata, static_cast<size_t>(model->extradata_size));
  d->extradata_size = model->extradata_size;
  if (avcodec_open2(d.get(), codec, nullptr) < 0) return -1;
  logged_errors = 0;
  av_log_set_callback(CountErrors);
  AVPacket* p = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  int same = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    av_new_packet(p, static_cast<int>(packets[i].size()));
    std::memcpy(p->data, packets[i].data(), packets[i].size());
    // The packets are rebuilt from bare bytes, so the key flag has to be set again; with a
    // gop_size of 1 it is true of each frame.
    p->flags |= AV_PKT_FLAG_KEY;
    const bool ok = avcodec_send_packet(d.get(), p) >= 0 &&
                    avcodec_receive_frame(d.get(), f) >= 0 && !(f->decode_error_flags) &&
                    !(f->flags & AV_FRAME_FLAG_CORRUPT);
    av_packet_unref(p);
    if (!ok) {
      same = -1;
      break;
    }
    bool equal = f->format == AV_PIX_FMT_BGR0;
    for (int y = 0; equal && y < kHeight; ++y)
      equal = std::memcmp(f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0],
                          frames[i].data() + static_cast<size_t>(y) * kWidth * 4, kWidth * 4) == 0;
    same += equal ? 1 : 0;
    av_frame_unref(f);
  }
  av_frame_free(&f);
  av_packet_free(&p);
  // The callback is set for the whole process, so the default goes back before returning.
  av_log_set_callback(av_log_default_callback);
  // An error that was only logged counts too, even if each frame came out.
  return logged_errors > 0 ? -1 : same;
}

TEST(IntraEncoders, TheChecksumsHoldAndFindADamagedSlice) {
  const std::vector<Bytes> frames = Frames(3);
  std::string error;
  std::vector<Written> written = EncodeWithCopies(2, frames, &error);
  ASSERT_EQ(error, "");
  std::vector<Bytes> packets;
  // Drops the repeats, so that packet i belongs to frame i again.
  for (size_t i = 0; i < written.size(); ++i)
    if (i % 4 != 3) packets.push_back(written[i].bytes);
  ASSERT_EQ(packets.size(), frames.size());
  // The packets must pass undamaged first, so that the -1 below can only come from the changed
  // bit.
  EXPECT_EQ(DecodeChecked(packets, frames), static_cast<int>(frames.size()));
  // One bit of the last slice's checksum: the pictures decode as before, and only the
  // checksum tells.
  packets[1].back() ^= 0x10;
  EXPECT_EQ(DecodeChecked(packets, frames), -1);
}

TEST(IntraEncoders, AFailedFinishOrSinkStopsEveryLaterCall) {
  const std::vector<Bytes> frames = Frames(4);
  Context model = OpenFfv1(true);
  ASSERT_TRUE(model);
  struct Case {
    const char* name;
    bool finishFails;
    const char* error;
  };
  for (const Case& c : {Case{"finish", true, "cannot complete a coded frame"},
                        Case{"sink", false, "cannot write the video"}}) {
    IntraEncoders encoders;
    AVDictionary* options = Ffv1Options(false);
    // One flag drives both cases: when it is true the finish step refuses and the sink would
    // accept, and when it is false the packets are completed but the sink refuses them.
    ASSERT_TRUE(encoders.Open(
        avcodec_find_encoder(AV_CODEC_ID_FFV1), model.get(), options, 2, 2,
        [&](AVPacket*) { return c.finishFails; },
        [&](AVPacket* p) { return !c.finishFails && AddSliceChecksums(p); }))
        << c.name;
    av_dict_free(&options);
    bool ok = true;
    // The failure may surface at a later Encode or only at Drain, so just the outcome of the whole
    // run is checked.
    for (size_t i = 0; i < frames.size() && ok; ++i)
      ok = encoders.Encode(frames[i].data(), kWidth * 4, static_cast<int64_t>(i));
    ok = ok && encoders.Drain();
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(encoders.Error(), c.error) << c.name;
    // The failure lasts: a repeat is refused and no further picture is handed out.
    EXPECT_FALSE(encoders.Repeat(99)) << c.name;
    int pitch = 0;
    EXPECT_EQ(encoders.NextPicture(&pitch), nullptr) << c.name;
  }
}

}  // namespace
