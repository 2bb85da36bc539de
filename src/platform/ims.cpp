#include "platform/ims.h"

#include <SDL.h>
#include <unistd.h>
#include <xmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ims_playback.h"
#include "platform/ims_setup_screen.h"
#include "platform/machine.h"

struct ImsModule::Impl {
  xmp_context context = nullptr;
  bool loaded = false;
  bool started = false;  // xmp_start_player done: the samples are ready for the device
};

namespace {

constexpr char kXmSignature[] = "Extended Module: ";
constexpr size_t kXmSignatureLength = sizeof(kXmSignature) - 1;
constexpr char kNoSound[] = "No sound";

// The one output device of the run, as the kit had it.
struct Engine {
  bool initialised = false;
  bool silent = true;
  bool sdlAudio = false;  // the SDL audio subsystem was brought up by us
  SDL_AudioDeviceID device = 0;
  Machine* machine = nullptr;

  int rate = 44100;
  int format = 0;  // XMP_FORMAT_* flags
  int bytesPerFrame = 4;
  int deviceFrames = 2048;
  int interpolation = XMP_INTERP_LINEAR;
  int separation = 100;
  int volume = 100;
  bool looping = true;

  ImsPlayback playback;
  ImsModule::Impl* playing = nullptr;
  uint32_t startMs = 0;  // silent device: the clock when the song started

  // Who hears the output besides the device, and (silent device) how many frames of the
  // machine's clock have been handed to it.
  ImsListener listener;
  uint64_t listenedFrames = 0;

  // SDL device: output handed over by the last callback, and when.
  uint64_t deliveredAtCallback = 0;
  std::chrono::steady_clock::time_point callbackTime{};
};
Engine g_engine;

const auto g_processStart = std::chrono::steady_clock::now();

uint32_t ClockMs() {
  if (g_engine.machine) return g_engine.machine->Milliseconds();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - g_processStart)
                                   .count());
}

class DeviceLock {
 public:
  DeviceLock() : device_(g_engine.silent ? 0 : g_engine.device) {
    if (device_) SDL_LockAudioDevice(device_);
  }
  ~DeviceLock() {
    if (device_) SDL_UnlockAudioDevice(device_);
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

// The output in the set-up's format, widened to 16-bit stereo for the listener.
void Tell(const uint8_t* bytes, size_t frames) {
  if (!g_engine.listener || frames == 0) return;
  const bool wide = !(g_engine.format & XMP_FORMAT_8BIT);
  const bool stereo = !(g_engine.format & XMP_FORMAT_MONO);
  if (wide && stereo) {
    g_engine.listener(reinterpret_cast<const int16_t*>(bytes), frames);
    return;
  }
  std::vector<int16_t> out(frames * 2);
  const int channels = stereo ? 2 : 1;
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      const size_t i = f * static_cast<size_t>(channels) + static_cast<size_t>(c % channels);
      int16_t v;
      if (wide) {
        std::memcpy(&v, bytes + i * 2, 2);
      } else {
        v = static_cast<int16_t>(static_cast<int8_t>(bytes[i]) * 256);
      }
      out[f * 2 + static_cast<size_t>(c)] = v;
    }
  }
  g_engine.listener(out.data(), frames);
}

uint64_t ClockFrames(uint32_t ms) {
  return static_cast<uint64_t>(ms) * static_cast<uint64_t>(g_engine.rate) / 1000u;
}

// Silent device: hands the listener everything up to the clock's present time, the song
// playing (if any) from where it was, silence where none plays.
void CatchUpListener() {
  if (!g_engine.silent || !g_engine.listener) return;
  const uint64_t target = ClockFrames(ClockMs());
  uint8_t buffer[4096 * 4];
  const size_t chunk = sizeof(buffer) / static_cast<size_t>(g_engine.bytesPerFrame);
  while (g_engine.listenedFrames < target) {
    const size_t n =
        static_cast<size_t>(std::min<uint64_t>(target - g_engine.listenedFrames, chunk));
    const size_t bytes = n * static_cast<size_t>(g_engine.bytesPerFrame);
    if (g_engine.playing) {
      g_engine.playback.Fill(buffer, bytes);
    } else {
      std::memset(buffer, 0, bytes);
    }
    Tell(buffer, n);
    g_engine.listenedFrames += n;
  }
}

// Runs on SDL's audio thread with the device locked.
void MixCallback(void*, Uint8* stream, int length) {
  g_engine.playback.Fill(stream, static_cast<size_t>(length));
  Tell(stream, static_cast<size_t>(length) / static_cast<size_t>(g_engine.bytesPerFrame));
  g_engine.deliveredAtCallback = g_engine.playback.Rendered() - g_engine.playback.Pending();
  g_engine.callbackTime = std::chrono::steady_clock::now();
}

int FramesForBuffer(int32_t bufferBytes) {
  // The buffer size counts bytes of 16-bit stereo output; SDL wants a power of two.
  const int wanted = bufferBytes > 0 ? bufferBytes / 4 : 2048;
  int frames = 256;
  while (frames < wanted && frames < 16384) frames *= 2;
  return frames;
}

// Opens `name` (null = the system's default). False when it will not start.
bool OpenSdlDevice(const char* name, const SoundSetup& setup) {
  SDL_AudioSpec want{};
  want.freq = g_engine.rate;
  want.format = setup.bits16 ? AUDIO_S16SYS : AUDIO_S8;
  want.channels = static_cast<Uint8>(setup.stereo ? 2 : 1);
  want.samples = static_cast<Uint16>(FramesForBuffer(setup.bufferSize));
  want.callback = MixCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes, so the mixer's
  // format is the one chosen in the set-up.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (id == 0) return false;
  g_engine.device = id;
  g_engine.deviceFrames = have.samples > 0 ? have.samples : want.samples;
  g_engine.silent = false;
  SDL_PauseAudioDevice(id, 0);
  return true;
}

std::vector<std::string> SdlDeviceNames() {
  std::vector<std::string> names;
  const int n = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name) names.emplace_back(name);
  }
  return names;
}

void ApplySetup(const SoundSetup& setup) {
  g_engine.rate = std::clamp<int32_t>(setup.rate, kImsMinRate, kImsMaxRate);
  g_engine.format = (setup.bits16 ? 0 : XMP_FORMAT_8BIT) | (setup.stereo ? 0 : XMP_FORMAT_MONO);
  g_engine.bytesPerFrame = (setup.bits16 ? 2 : 1) * (setup.stereo ? 2 : 1);
  g_engine.interpolation = setup.interpolation <= 0   ? XMP_INTERP_NEAREST
                           : setup.interpolation == 1 ? XMP_INTERP_LINEAR
                                                      : XMP_INTERP_SPLINE;
  g_engine.separation = std::clamp<int32_t>(setup.panning, 0, 100);
  g_engine.volume = std::clamp<int32_t>(setup.amplify, 0, 200);
  g_engine.deviceFrames = FramesForBuffer(setup.bufferSize);
}

void ShutDownSdlAudio() {
  if (g_engine.device) SDL_CloseAudioDevice(g_engine.device);
  g_engine.device = 0;
  if (g_engine.sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_engine.sdlAudio = false;
}

}  // namespace

void ImsFillDefaults(SoundSetup* setup) {
  *setup = SoundSetup{};
  setup->noSound = 0;
  setup->setupScreen = 1;
  setup->rate = 44100;
  setup->bits16 = 1;
  setup->stereo = 1;
  setup->interpolation = 1;
  setup->amplify = 100;
  setup->panning = 100;
  setup->reverb = 0;
  setup->chorus = 0;
  setup->surround = 0;
  setup->bufferSize = 8192;
  setup->bufferMargin = 0;
}

bool ImsTerminalIsInteractive() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

int ImsInit(SoundSetup* setup, const ImsOptions& options, ImsInitStatus* status) {
  ImsInitStatus ignored;
  if (!status) status = &ignored;
  *status = ImsInitStatus::kRunning;
  if (g_engine.initialised) return 1;

  g_engine.machine = options.machine;
  const bool silentOnly = options.headless || options.noAudio || setup->noSound;
  if (!silentOnly) g_engine.sdlAudio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;

  // Which device: -1 = the system's default, else an index into `names`, else silence.
  std::vector<std::string> names;
  if (g_engine.sdlAudio) names = SdlDeviceNames();
  int chosen = g_engine.sdlAudio ? -1 : static_cast<int>(names.size());
  bool chosenByUser = false;

  const bool screen =
      !silentOnly && options.interactive && (setup->setupScreen || std::getenv("IMSSETUP"));
  if (screen) {
    SetupModel model;
    model.setup = *setup;
    NormaliseSetup(&model.setup);
    // With no device listed but SDL audio up, the system's default is still worth offering.
    if (g_engine.sdlAudio && names.empty()) model.devices.emplace_back("Default output");
    for (const std::string& n : names) model.devices.push_back(n);
    model.devices.emplace_back(kNoSound);
    if (!RunSetupScreen(STDIN_FILENO, STDOUT_FILENO, model, options.machine)) {
      ShutDownSdlAudio();
      *status = ImsInitStatus::kUserQuit;
      return 0;
    }
    *setup = model.setup;
    chosenByUser = true;
    const bool none = model.device == static_cast<int>(model.devices.size()) - 1;
    if (none) {
      chosen = static_cast<int>(names.size());
    } else {
      chosen = names.empty() ? -1 : model.device;
    }
  }

  ApplySetup(*setup);
  g_engine.silent = true;
  if (!silentOnly && g_engine.sdlAudio && chosen < static_cast<int>(names.size())) {
    const char* name = chosen >= 0 ? names[static_cast<size_t>(chosen)].c_str() : nullptr;
    if (!OpenSdlDevice(name, *setup)) {
      if (chosenByUser) {
        ShutDownSdlAudio();
        *status = ImsInitStatus::kDeviceFailed;
        return 0;
      }
      // Nothing the user picked: a machine without a working output plays silently.
    }
  }
  if (g_engine.silent) ShutDownSdlAudio();

  g_engine.looping = true;
  g_engine.initialised = true;
  // Closing twice is harmless, so each initialisation registers its own step.
  if (options.machine) options.machine->AddEmergencyShutdown([] { ImsClose(); });
  return 1;
}

void ImsClose() {
  if (!g_engine.initialised) return;
  ImsStop();
  ShutDownSdlAudio();
  g_engine.silent = true;
  g_engine.initialised = false;
  g_engine.machine = nullptr;
}

bool ImsIsInitialised() {
  return g_engine.initialised;
}
bool ImsIsSilent() {
  return g_engine.silent;
}

ImsModule::ImsModule() : impl_(std::make_unique<Impl>()) {}

ImsModule::~ImsModule() {
  ImsFreeModule(*this);
  if (impl_->context) xmp_free_context(impl_->context);
}

bool ImsModule::Loaded() const {
  return impl_->loaded;
}

int ImsLoadModule(ImsModule& module, binfile& file) {
  ImsFreeModule(module);
  ImsModule::Impl& m = module.State();
  const int32_t length = file.Length();
  if (length <= 0) return 1;
  std::vector<uint8_t> copy;
  const uint8_t* bytes = file.Map();
  if (!bytes) {
    copy.resize(static_cast<size_t>(length));
    file.Seek(0);
    if (file.Read(copy.data(), length) != length) return 1;
    bytes = copy.data();
  }
  // The kit reads XM songs only; libxmp would take other formats too.
  if (static_cast<size_t>(length) < kXmSignatureLength ||
      std::memcmp(bytes, kXmSignature, kXmSignatureLength) != 0) {
    return 1;
  }
  if (!m.context) m.context = xmp_create_context();
  if (!m.context) return 1;
  if (xmp_load_module_from_memory(m.context, bytes, length) != 0) return 1;
  m.loaded = true;
  return 0;
}

int ImsLoadSamples(ImsModule& module) {
  ImsModule::Impl& m = module.State();
  if (!g_engine.initialised || !m.loaded) return 0;
  if (m.started) {
    if (g_engine.playing == &m) ImsStop();
    xmp_end_player(m.context);
    m.started = false;
  }
  if (xmp_start_player(m.context, g_engine.rate, g_engine.format) != 0) return 0;
  m.started = true;
  xmp_set_player(m.context, XMP_PLAYER_MODE, XMP_MODE_AUTO);
  xmp_set_player(m.context, XMP_PLAYER_INTERP, g_engine.interpolation);
  xmp_set_player(m.context, XMP_PLAYER_MIX, g_engine.separation);
  xmp_set_player(m.context, XMP_PLAYER_AMP, 1);
  xmp_set_player(m.context, XMP_PLAYER_VOLUME, g_engine.volume);
  return 1;
}

int ImsPlay(ImsModule& module) {
  ImsModule::Impl& m = module.State();
  if (!g_engine.initialised || !m.started) return 0;
  if (g_engine.playing == &m) return 1;
  ImsStop();
  CatchUpListener();
  DeviceLock lock;
  g_engine.playback.Begin(m.context, g_engine.bytesPerFrame);
  g_engine.playback.SetLooping(g_engine.looping);
  g_engine.playing = &m;
  g_engine.startMs = ClockMs();
  g_engine.deliveredAtCallback = 0;
  g_engine.callbackTime = std::chrono::steady_clock::now();
  return 1;
}

void ImsStop() {
  if (!g_engine.playing) return;
  // The song is heard up to the moment it stops.
  CatchUpListener();
  DeviceLock lock;
  g_engine.playback.End();
  g_engine.playing = nullptr;
}

void ImsFreeModule(ImsModule& module) {
  ImsModule::Impl& m = module.State();
  // The mixer lets go of the song before any of it is released.
  if (g_engine.playing == &m) ImsStop();
  if (m.started) xmp_end_player(m.context);
  if (m.loaded) xmp_release_module(m.context);
  m.started = false;
  m.loaded = false;
}

void ImsSetLooping(int on) {
  DeviceLock lock;
  g_engine.looping = on != 0;
  g_engine.playback.SetLooping(g_engine.looping);
}

void ImsSetListener(ImsListener listener) {
  DeviceLock lock;
  g_engine.listener = std::move(listener);
  // Set before the device starts, the stream begins at the clock's zero.
  g_engine.listenedFrames = g_engine.initialised ? ClockFrames(ClockMs()) : 0;
}

void ImsCatchUp() {
  if (g_engine.initialised) CatchUpListener();
}

int ImsMixingRate() {
  return g_engine.rate;
}

uint32_t ImsGetPosition() {
  if (!g_engine.initialised || !g_engine.playing) return 0;
  if (g_engine.silent) {
    // Nothing is mixed until someone asks; then the song is rendered up to the clock, so
    // it plays in time even though no one hears it.
    const uint32_t elapsedMs = ClockMs() - g_engine.startMs;
    const uint64_t frame =
        static_cast<uint64_t>(elapsedMs) * static_cast<uint64_t>(g_engine.rate) / 1000u;
    if (g_engine.listener) {
      CatchUpListener();
      g_engine.playback.RenderAhead(frame);
    } else {
      g_engine.playback.RenderThrough(frame);
    }
    return g_engine.playback.PositionAt(frame);
  }
  DeviceLock lock;
  // What is heard: everything handed to the device, less the buffer it is still playing,
  // plus what of that buffer has played since it was handed over.
  const auto sinceCallback = std::chrono::steady_clock::now() - g_engine.callbackTime;
  const uint64_t us = static_cast<uint64_t>(std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::microseconds>(sinceCallback).count()));
  const uint64_t buffered = static_cast<uint64_t>(g_engine.deviceFrames);
  const uint64_t played =
      std::min<uint64_t>(buffered, us * static_cast<uint64_t>(g_engine.rate) / 1000000u);
  const uint64_t delivered = g_engine.deliveredAtCallback;
  const uint64_t heard = delivered + played > buffered ? delivered + played - buffered : 0;
  return g_engine.playback.PositionAt(heard);
}
