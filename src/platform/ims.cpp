#include "platform/ims.h"

#include <unistd.h>
#include <xmp.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ims_device.h"
#include "platform/ims_output_clock.h"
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
constexpr char kSystemDefault[] = "System default";

// The one output device of the run, as the kit had it.
struct Engine {
  bool initialised = false;
  std::unique_ptr<AudioOutput> output;  // none: the silent device
  Machine* machine = nullptr;
  std::string deviceName;  // "default", a device's name, or "none"
  bool setupShown = false;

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

  // A real device: frames handed over since it started, where in that stream the song
  // began, and what the listener has heard of it.
  uint64_t delivered = 0;
  uint64_t songStart = 0;
  bool songStartPending = false;
  OutputClock clock;
};
Engine g_engine;

const auto g_processStart = std::chrono::steady_clock::now();

uint32_t ClockMs() {
  if (g_engine.machine) return g_engine.machine->Milliseconds();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - g_processStart)
                                   .count());
}

int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class DeviceLock {
 public:
  DeviceLock() : output_(g_engine.output.get()) {
    if (output_) output_->Lock();
  }
  ~DeviceLock() {
    if (output_) output_->Unlock();
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  AudioOutput* output_;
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
  if (g_engine.output || !g_engine.listener) return;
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

// Runs on the device's thread with the device locked.
void MixCallback(uint8_t* stream, size_t length) {
  const uint64_t frames = length / static_cast<size_t>(g_engine.bytesPerFrame);
  g_engine.clock.Fill(g_engine.delivered, frames, SteadyUs());
  if (g_engine.songStartPending) {
    g_engine.songStart = g_engine.delivered;
    g_engine.songStartPending = false;
  }
  g_engine.playback.Fill(stream, length);
  Tell(stream, static_cast<size_t>(frames));
  g_engine.delivered += frames;
}

int FramesForBuffer(int32_t bufferBytes) {
  // The buffer size counts bytes of 16-bit stereo output; SDL wants a power of two.
  const int wanted = bufferBytes > 0 ? bufferBytes / 4 : 2048;
  int frames = 256;
  while (frames < wanted && frames < 16384) frames *= 2;
  return frames;
}

// Opens `name` ("" = the system's default). False, with the reason, when it will not start.
bool OpenOutput(AudioOutputs& outputs, const std::string& name, const SoundSetup& setup,
                std::string* error) {
  AudioFormat format;
  format.rate = g_engine.rate;
  format.bits16 = setup.bits16 != 0;
  format.stereo = setup.stereo != 0;
  format.bufferFrames = FramesForBuffer(setup.bufferSize);
  std::unique_ptr<AudioOutput> output = outputs.Open(name, format, MixCallback, error);
  if (!output) return false;
  g_engine.deviceFrames = output->BufferFrames() > 0 ? output->BufferFrames() : format.bufferFrames;
  g_engine.delivered = 0;
  g_engine.clock.Reset(g_engine.rate);
  g_engine.output = std::move(output);
  g_engine.output->Start();
  return true;
}

// Whether `name` would start with the set-up as it is, without keeping it open.
bool OutputOpens(AudioOutputs& outputs, const std::string& name, const SoundSetup& setup) {
  AudioFormat format;
  format.rate = std::clamp<int32_t>(setup.rate, kImsMinRate, kImsMaxRate);
  format.bits16 = setup.bits16 != 0;
  format.stereo = setup.stereo != 0;
  format.bufferFrames = FramesForBuffer(setup.bufferSize);
  std::string ignored;
  return outputs.Open(
             name, format, [](uint8_t* out, size_t bytes) { std::memset(out, 0, bytes); },
             &ignored) != nullptr;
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

void Notice(const std::string& line) {
  if (g_engine.machine) {
    g_engine.machine->Con().Error(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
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

namespace {

// The choices of the set-up screen: the system's default, the named outputs, no sound.
struct DeviceChoices {
  std::vector<std::string> names;  // the outputs SDL names
  int Count() const { return static_cast<int>(names.size()) + 2; }
  int None() const { return Count() - 1; }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels{kSystemDefault};
    labels.insert(labels.end(), names.begin(), names.end());
    labels.emplace_back(kNoSound);
    return labels;
  }
  // "" for the system default.
  std::string OutputName(int choice) const {
    return choice >= 1 && choice <= static_cast<int>(names.size())
               ? names[static_cast<size_t>(choice - 1)]
               : "";
  }
  std::string Setting(int choice) const {
    if (choice == None()) return kDeviceNone;
    if (choice == 0) return kDeviceDefault;
    return OutputName(choice);
  }
  // -1 when `setting` names no output that is here.
  int Find(const std::string& setting) const {
    if (setting.empty() || setting == kDeviceDefault) return 0;
    if (setting == kDeviceNone) return None();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == setting) return static_cast<int>(i) + 1;
    return -1;
  }
};

constexpr char kNothingOpens[] = "No sound output can be opened: the songs play silently.";

// The choice the screen starts from: `wanted` when it opens, else the first output that
// does, else no sound (with a line saying so, also on the screen as `*note`).
int FirstThatOpens(AudioOutputs& outputs, const DeviceChoices& choices, int wanted,
                   const SoundSetup& setup, std::string* note) {
  if (wanted == choices.None()) return wanted;
  if (OutputOpens(outputs, choices.OutputName(wanted), setup)) return wanted;
  for (int c = 0; c < choices.None(); ++c) {
    if (c != wanted && OutputOpens(outputs, choices.OutputName(c), setup)) return c;
  }
  Notice("vkmag: no sound output can be opened; the songs play on the silent device");
  *note = kNothingOpens;
  return choices.None();
}

}  // namespace

int ImsInit(SoundSetup* setup, const ImsOptions& options, ImsInitStatus* status) {
  ImsInitStatus ignored;
  if (!status) status = &ignored;
  *status = ImsInitStatus::kRunning;
  if (g_engine.initialised) return 1;

  g_engine.machine = options.machine;
  g_engine.setupShown = false;
  g_engine.output.reset();
  AudioOutputs* outputs = options.outputs;
  const bool silentOnly = options.headless || options.noAudio || setup->noSound || !outputs ||
                          options.device == kDeviceNone;

  DeviceChoices choices;
  if (!silentOnly) choices.names = outputs->Names();
  int chosen = silentOnly ? choices.None() : choices.Find(options.device);
  // A failure of an output the user named is theirs to hear about; the default, or one
  // remembered from an earlier run, gives way to silence instead.
  bool chosenByUser = options.deviceChosen && !silentOnly;
  if (chosen < 0) {
    if (chosenByUser) {
      Notice("vkmag: no sound output is called \"" + options.device +
             "\" (--list-audio-devices names them)");
      *status = ImsInitStatus::kDeviceFailed;
      return 0;
    }
    chosen = 0;
  }

  const bool screen =
      !silentOnly && options.interactive && (setup->setupScreen || std::getenv("IMSSETUP"));
  if (screen) {
    SetupModel model;
    model.setup = *setup;
    NormaliseSetup(&model.setup);
    model.devices = choices.Labels();
    model.device = FirstThatOpens(*outputs, choices, chosen, model.setup, &model.note);
    g_engine.setupShown = true;
    if (!RunSetupScreen(STDIN_FILENO, STDOUT_FILENO, model, options.machine)) {
      *status = ImsInitStatus::kUserQuit;
      return 0;
    }
    *setup = model.setup;
    chosen = model.device;
    chosenByUser = true;
  }

  ApplySetup(*setup);
  if (chosen != choices.None()) {
    std::string error;
    if (!OpenOutput(*outputs, choices.OutputName(chosen), *setup, &error)) {
      if (chosenByUser) {
        Notice("vkmag: the sound output will not start: " + error);
        *status = ImsInitStatus::kDeviceFailed;
        return 0;
      }
      Notice("vkmag: no sound output (" + error + "); the songs play on the silent device");
      chosen = choices.None();
    }
  }
  g_engine.deviceName = choices.Setting(chosen);

  g_engine.looping = true;
  g_engine.initialised = true;
  // Closing twice is harmless, so each initialisation registers its own step.
  if (options.machine) options.machine->AddEmergencyShutdown([] { ImsClose(); });
  return 1;
}

std::vector<std::string> ImsDeviceChoices(AudioOutputs* outputs) {
  DeviceChoices choices;
  if (outputs) choices.names = outputs->Names();
  return choices.Labels();
}

void ImsClose() {
  if (!g_engine.initialised) return;
  ImsStop();
  g_engine.output.reset();
  g_engine.initialised = false;
  g_engine.machine = nullptr;
}

const std::string& ImsDeviceSetting() {
  return g_engine.deviceName;
}
bool ImsSetupScreenShown() {
  return g_engine.setupShown;
}
bool ImsIsInitialised() {
  return g_engine.initialised;
}
bool ImsIsSilent() {
  return !g_engine.output;
}

ImsModule::ImsModule() : impl_(std::make_unique<Impl>()) {}

ImsModule::~ImsModule() {
  ImsFreeModule(*this);
  if (impl_->context) xmp_free_context(impl_->context);
}

bool ImsModule::Loaded() const {
  return impl_->loaded;
}

bool ImsIsXmSong(const uint8_t* bytes, size_t length) {
  // The kit reads XM songs only; libxmp would take other formats too.
  return bytes && length >= kXmSignatureLength &&
         std::memcmp(bytes, kXmSignature, kXmSignatureLength) == 0;
}

const char* ImsSongProblem(const uint8_t* bytes, size_t length) {
  if (!ImsIsXmSong(bytes, length)) return "is not an XM song";
  if (length > static_cast<size_t>(LONG_MAX)) return "is too large to play";
  xmp_context context = xmp_create_context();
  if (!context) return "cannot be tried: out of memory";
  int result = xmp_load_module_from_memory(context, bytes, static_cast<long>(length));
  if (result == 0) xmp_release_module(context);
  xmp_free_context(context);
  return result == 0 ? nullptr : "is an XM song the player cannot read";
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
  if (!ImsIsXmSong(bytes, static_cast<size_t>(length))) return 1;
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
  g_engine.songStartPending = true;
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
  if (!g_engine.output) {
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
  // What is heard: everything handed to the device less the whole queue behind it.
  const uint64_t heard = g_engine.clock.Heard(SteadyUs());
  if (g_engine.songStartPending || heard < g_engine.songStart)
    return g_engine.playback.PositionAt(0);
  return g_engine.playback.PositionAt(heard - g_engine.songStart);
}
