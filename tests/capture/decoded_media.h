// What a recording holds, read back with FFmpeg's own decoders: the streams, every video
// frame as RGB888 (one at a time, so a long file does not fill memory) and the sound as
// 16-bit stereo.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MediaInfo {
  bool opened = false;
  std::string error;
  std::string videoCodec, audioCodec;  // "" when the stream is missing
  int width = 0, height = 0;
  int fpsNum = 0, fpsDen = 1;
  int sampleRate = 0, channels = 0;
  double duration = 0;  // of the container, seconds
};

MediaInfo ProbeMedia(const std::string& path);

// Calls `frame` for each decoded video frame in order (index from 0, RGB888 rows). Returns
// the number of frames, or -1 when the file cannot be decoded.
int DecodeVideo(const std::string& path,
                const std::function<void(int index, const std::vector<uint8_t>& rgb)>& frame);

// The whole sound stream as interleaved 16-bit stereo (converted when it is not).
bool DecodeAudio(const std::string& path, std::vector<int16_t>* samples, int* rate);
