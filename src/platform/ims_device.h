// The sound outputs the kit plays through, as the world around the virtual PC offers them:
// the SDL host's audio devices (src/host/sdl_audio_device.h) or, in tests, a made-up list.
// The kit itself keeps the silent device, which needs no output at all.
//
// Failure modes: Open returns null and says why in `*error` when the output will not start
// (nothing is left open then). A list that cannot be read is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AudioFormat {
  int rate = 44100;
  bool bits16 = true;
  bool stereo = true;
  int bufferFrames = 2048;  // frames handed over per fill
};

// Called on the output's own thread, with the output's lock held: write `bytes` of output.
using AudioFill = std::function<void(uint8_t* out, size_t bytes)>;

// One open output. Destroying it closes it; the fill is never called after that.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Holds the fill off while the kit changes what it plays.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // Frames the output asks for in one fill (what the device granted).
  virtual int BufferFrames() const = 0;
  // Starts the fills; before this the output is open and silent.
  virtual void Start() = 0;
};

class AudioOutputs {
 public:
  virtual ~AudioOutputs() = default;
  // The outputs by name, as the system calls them; empty when there are none to name.
  virtual std::vector<std::string> Names() = 0;
  // `name` empty = the system's default output.
  virtual std::unique_ptr<AudioOutput> Open(const std::string& name, const AudioFormat& format,
                                            AudioFill fill, std::string* error) = 0;
};
