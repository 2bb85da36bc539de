#include "host/sdl_audio_device.h"

#include <SDL.h>

#include "platform/shared_library.h"

namespace {

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes every failed probe to standard error ("cannot find card '0'", eight lines on
// a machine with no sound card) before we can say anything. SDL loads the library by name;
// loading it first and giving it a handler that drops the messages keeps the terminal to
// our one line. The library stays loaded so the handler stays in place.
void QuietAlsa() {
#ifdef __EMSCRIPTEN__
  return;  // a page has no ALSA, and loading libraries there aborts the run
#endif
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = OpenSharedLibrary("libasound.so.2", true, nullptr);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(SharedLibrarySymbol(alsa, "snd_lib_error_set_handler"));
  if (set) set(&DropAlsaMessage);
}

class SdlAudioOutput : public AudioOutput {
 public:
  SdlAudioOutput(AudioFill fill, std::shared_ptr<const bool> leaveOpen)
      : fill_(std::move(fill)), leaveOpen_(std::move(leaveOpen)) {}
  ~SdlAudioOutput() override {
    if (!id_) return;
    // Paused, the device never calls back again (SDL checks under the device's lock).
    if (*leaveOpen_) {
      SDL_PauseAudioDevice(id_, 1);
    } else {
      SDL_CloseAudioDevice(id_);
    }
  }
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  bool Open(const std::string& name, const AudioFormat& format, std::string* error) {
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = format.bits16 ? AUDIO_S16SYS : AUDIO_S8;
    want.channels = static_cast<Uint8>(format.stereo ? 2 : 1);
    want.samples = static_cast<Uint16>(format.bufferFrames);
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, so the mixer's
    // format is the one chosen in the set-up.
    id_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
    if (id_ == 0) {
      *error = SDL_GetError();
      return false;
    }
    frames_ = have.samples > 0 ? have.samples : want.samples;
    return true;
  }

  void Lock() override { SDL_LockAudioDevice(id_); }
  void Unlock() override { SDL_UnlockAudioDevice(id_); }
  int BufferFrames() const override { return frames_; }
  void Start() override { SDL_PauseAudioDevice(id_, 0); }

 private:
  static void Callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudioOutput*>(self)->fill_(stream, static_cast<size_t>(length));
  }

  AudioFill fill_;
  std::shared_ptr<const bool> leaveOpen_;
  SDL_AudioDeviceID id_ = 0;
  int frames_ = 0;
};

}  // namespace

SdlAudioOutputs::~SdlAudioOutputs() {
  if (up_ && !*leaveUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutputs::Up(std::string* error) {
  if (!tried_) {
    tried_ = true;
    QuietAlsa();
    up_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!up_) error_ = SDL_GetError();
  }
  if (!up_ && error) *error = error_;
  return up_;
}

std::vector<std::string> SdlAudioOutputs::Names() {
  std::vector<std::string> names;
  if (!Up(nullptr)) return names;
  const int n = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name && *name) names.emplace_back(name);
  }
  return names;
}

std::unique_ptr<AudioOutput> SdlAudioOutputs::Open(const std::string& name,
                                                   const AudioFormat& format, AudioFill fill,
                                                   std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (!Up(error)) return nullptr;
  auto output = std::make_unique<SdlAudioOutput>(std::move(fill), leaveUp_);
  if (!output->Open(name, format, error)) return nullptr;
  return output;
}
