// IMS, the sound kit under the reader: its set-up record, initialise and close, its file
// classes and one module object with load, samples, start, stop, free, looping and the
// playback position. Songs are XM modules played by libxmp; the output is an SDL audio
// device or a silent device that plays in time without sound, so the position still moves.
//
// Failure modes: ImsInit returns 0 and says why in `status` (the user quit the set-up
// screen, or the output the user chose would not start or is not there: one line on
// standard error says which). When the default output will not start, or there is none, it
// runs the silent device, says so in one line and returns 1. ImsLoadModule returns non-zero for
// anything that is not a readable XM song and leaves the module empty. ImsLoadSamples and ImsPlay
// return 0 when no device runs or nothing is loaded. Stop, free and close may be called in any
// state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AudioOutputs;
class Machine;

// The kit's set-up record: 13 signed 32-bit fields, in the kit's order.
struct SoundSetup {
  int32_t noSound;        // non-zero: silent device, no detection, no set-up screen
  int32_t setupScreen;    // non-zero: always show the set-up screen; 0: only with IMSSETUP
  int32_t rate;           // mixing rate in Hz
  int32_t bits16;         // 16-bit output (else 8-bit)
  int32_t stereo;         // stereo output (else mono)
  int32_t interpolation;  // 0 none, 1 linear, 2 cubic spline
  int32_t amplify;        // per cent
  int32_t panning;        // stereo separation, per cent
  int32_t reverb;         // per cent; libxmp has none
  int32_t chorus;         // per cent; libxmp has none
  int32_t surround;       // libxmp has none
  int32_t bufferSize;     // bytes of 16-bit stereo output
  int32_t bufferMargin;   // libxmp has no such limit
};
static_assert(sizeof(SoundSetup) == 13 * 4);

// libxmp mixes at most 49 170 Hz; the rates offered stop below that.
constexpr int32_t kImsMaxRate = 48000;
constexpr int32_t kImsMinRate = 8000;

void ImsFillDefaults(SoundSetup* setup);

enum class ImsInitStatus {
  kRunning,       // a device runs (result 1)
  kUserQuit,      // the user left the set-up screen with Esc (result 0; exit status 0)
  kDeviceFailed,  // the chosen device would not start (result 0; exit status 1)
};

// How a sound output is named in options and settings, besides an output's own name.
inline constexpr char kDeviceDefault[] = "default";
inline constexpr char kDeviceNone[] = "none";

struct ImsOptions {
  // The clock the silent device plays by, and where the terminal and the device are
  // registered for a fatal exit. Without one the silent device follows a steady clock.
  Machine* machine = nullptr;
  bool headless = false;     // silent device on the machine's clock, never a set-up screen
  bool noAudio = false;      // --no-audio: silent device
  bool interactive = false;  // standard input and output are terminals
  // The sound outputs of the desktop; null = none (the silent device).
  AudioOutputs* outputs = nullptr;
  // The output to play on: "" or "default", "none", or an output's name. The set-up screen
  // starts from it.
  std::string device;
  // The user named `device` for this run (on the command line): if it is not there or
  // will not start, the kit fails instead of playing silently.
  bool deviceChosen = false;
};

// Non-zero when a device runs. `setup` may be changed by the set-up screen.
int ImsInit(SoundSetup* setup, const ImsOptions& options, ImsInitStatus* status);
void ImsClose();
bool ImsIsInitialised();
bool ImsIsSilent();  // the running device is the silent one
// The output that runs, as `ImsOptions::device` would name it ("default", "none", a name).
const std::string& ImsDeviceSetting();
// Whether the last ImsInit showed the set-up screen (its choices are worth keeping).
bool ImsSetupScreenShown();
// What the set-up screen offers: "System default", the outputs by name, "No sound".
std::vector<std::string> ImsDeviceChoices(AudioOutputs* outputs);
// True when standard input and standard output are both terminals.
bool ImsTerminalIsInteractive();

// The kit's file class: a readable byte source with a position.
class binfile {
 public:
  virtual ~binfile() = default;
  virtual int Close() { return 1; }
  // Bytes read (0 at the end or when closed).
  virtual int32_t Read(void* buffer, int32_t length) = 0;
  virtual int32_t Seek(int32_t position) = 0;  // the new position, clamped to the length
  virtual int32_t Position() const = 0;
  virtual int32_t Length() const = 0;
  // The whole content when it already lies in memory (null otherwise).
  virtual const uint8_t* Map() const { return nullptr; }
};

// A read-only file over a block of memory it does not own.
class mbinfile : public binfile {
 public:
  // Cannot fail; the bytes must outlive the file.
  int Open(const void* data, uint32_t length);
  int Close() override;
  int32_t Read(void* buffer, int32_t length) override;
  int32_t Seek(int32_t position) override;
  int32_t Position() const override { return static_cast<int32_t>(position_); }
  int32_t Length() const override { return static_cast<int32_t>(length_); }
  const uint8_t* Map() const override { return data_; }

 private:
  const uint8_t* data_ = nullptr;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
};

// The module object: holds one song (loaded, samples prepared, playing).
class ImsModule {
 public:
  ImsModule();
  ~ImsModule();  // stops and frees
  ImsModule(const ImsModule&) = delete;
  ImsModule& operator=(const ImsModule&) = delete;

  bool Loaded() const;
  struct Impl;
  Impl& State() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// The kit's test of a song's bytes, as ImsLoadModule makes it: null when they are an XM
// module the player reads, else what is wrong. ImsIsXmSong is its first half, the signature.
bool ImsIsXmSong(const uint8_t* bytes, size_t length);
const char* ImsSongProblem(const uint8_t* bytes, size_t length);

int ImsLoadModule(ImsModule& module, binfile& file);  // 0 = success
int ImsLoadSamples(ImsModule& module);                // non-zero = ready
int ImsPlay(ImsModule& module);                       // non-zero = playing
void ImsStop();
void ImsFreeModule(ImsModule& module);
void ImsSetLooping(int on);
// order x 65536 + row x 256 + tick of the sound being heard; 0 when nothing plays.
uint32_t ImsGetPosition();

// A listener for the sound the device produces, as 16-bit stereo frames at the mixing rate,
// in order and without gaps: the SDL device's stream as it is handed over (on the audio
// thread), the silent device's songs rendered on the machine's clock with silence between
// them. Setting one (or null) is done with the device locked. The silent device renders for
// it whenever the clock is looked at; ImsCatchUp renders up to the clock's present time.
using ImsListener = std::function<void(const int16_t* frames, size_t count)>;
void ImsSetListener(ImsListener listener);
void ImsCatchUp();
int ImsMixingRate();
