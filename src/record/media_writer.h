// One media file being written: a video stream of 32-bit frames (0x00RRGGBB, one per slot
// of a constant frame rate) and a sound stream of 16-bit stereo frames, or the sound alone.
// The container comes from the file's extension; each container has its own codecs
// (.mp4 H.264 + AAC, .webm VP9 + Opus, .mkv FFV1 + FLAC, .wav PCM, .flac FLAC), which the
// settings may replace.
//
// The file is written beside its name ("NAME.part") and renamed onto it by Finish, so a run
// that fails or is cut short never leaves half a file under the name asked for.
//
// Not thread-safe: one thread calls everything. Failures: Open returns null and says why
// (no such container or codec, a codec the container cannot hold, a folder that cannot be
// written); a write that fails (a full disk) makes the writer failed for good, Error() says
// why, and Finish removes what was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct MediaSettings {
  std::string path;
  bool video = true;  // false: the sound alone
  int width = 640, height = 480;
  int fps = 60;
  int sampleRate = 44100;              // of the frames handed to WriteAudio
  std::string videoCodec, audioCodec;  // empty: the container's own
  int quality = -1;  // the codec's quality scale (H.264/VP9: CRF); -1: the codec's default
};

class MediaWriter {
 public:
  static std::unique_ptr<MediaWriter> Open(const MediaSettings& settings, std::string* error);
  virtual ~MediaWriter() = default;
  // Where the next frame may be drawn to spare a copy, rows `pitchBytes` apart: the
  // encoder's own picture when it takes our pixels as they are, else null.
  virtual uint32_t* VideoBuffer(int* pitchBytes) = 0;
  // The next frame slot; `pixels` holds width x height pixels, row after row (or is
  // VideoBuffer's picture, which goes to the encoder as it is).
  virtual bool WriteVideo(const uint32_t* pixels) = 0;
  // The next frame slot shows the same picture as the one before (which must exist): no
  // conversion, and for an intra-only lossless codec no encoding either.
  virtual bool RepeatVideo() = 0;
  // Interleaved left/right samples.
  virtual bool WriteAudio(const int16_t* samples, size_t frames) = 0;
  // Drains the encoders, completes the file and gives it its name. False with Error() set
  // when anything failed; then no file is left.
  virtual bool Finish() = 0;
  virtual const std::string& Error() const = 0;
  // Stops and removes what was written (a run that ends in failure).
  virtual void Abandon() = 0;
};

// Whether this build records at all (the web build does not).
bool RecordingBuilt();
// True when the name's extension is one a recording can be written to.
bool IsRecordableName(const std::string& path, bool soundOnly);
