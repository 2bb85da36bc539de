// vkmag: the reader. Builds the virtual PC (memory, DPMI, VBE card, mouse driver) on a host
// (an SDL window, or headless with a script), then runs the reader on it.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/magazine_path.h"
#include "app/main_screen.h"
#include "app/settings.h"
#include "app/shelf_run.h"
#include "app/viewer.h"
#include "base/byte_reader.h"
#include "files/settings_file.h"
#include "host/headless_host.h"
#include "host/host_options.h"
#include "host/script.h"
#include "host/sdl_audio_device.h"
#include "host/sdl_host.h"
#include "platform/ims.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/process_console.h"
#include "platform/vbe_card.h"
#include "process/stop_signals.h"
#include "record/timed_recording.h"
#include "resource/resource.h"
#include "shelf/shelf.h"

namespace {

// The title of the magazine's main menu, read without ending the run when it is missing
// (the reader itself will say so in order), else the folder's name.
std::string WindowTitle(const std::string& dir) {
  CResource resources;
  resources.SetFolder(dir);
  if (resources.Open(kArchiveName) || resources.Open(nullptr)) {
    int size = 0;
    uint8_t* menu = resources.ReadFromArchive(kFirstDocument, &size);
    if (!menu) menu = resources.ReadLooseFile(kFirstDocument, &size);
    std::string title;
    if (menu) {
      ByteReader reader(menu, static_cast<size_t>(size));
      reader.Seek(kDocumentTitleOffset);
      title = reader.FixedString(kDocumentTitleBytes);
      delete[] menu;
    }
    if (!title.empty()) return "vkmag - " + Cp437ToUtf8(title);
  }
  std::string name = dir;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty() || name == ".") return "vkmag";
  return "vkmag - " + name;
}

bool ReadScript(const std::string& path, std::vector<ScriptEvent>* events) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vkmag: cannot read script %s\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!ParseScript(text.str(), path, events, &error)) {
    std::fprintf(stderr, "vkmag: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The files a headless run records into, started before the run so that a codec the
// libraries lack or a folder that cannot be written ends it before anything plays.
std::unique_ptr<TimedRecording> StartRecording(const CommandLine& options, int fps) {
  if (options.record.empty() && options.recordAudio.empty()) return nullptr;
  SoundSetup defaults;
  ImsFillDefaults(&defaults);
  auto recording = std::make_unique<TimedRecording>(fps, defaults.rate, true);
  auto add = [&](const std::string& path, bool video) {
    RecordSettings settings;
    settings.media.path = path;
    settings.media.video = video;
    const int scale = options.scale > 0 ? options.scale : 1;
    settings.media.width = Recorder::kSourceWidth * scale;
    settings.media.height = Recorder::kSourceHeight * scale;
    settings.media.fps = fps;
    settings.media.sampleRate = defaults.rate;
    settings.media.videoCodec = options.videoCodec;
    settings.media.audioCodec = options.audioCodec;
    settings.media.quality = options.quality;
    settings.mode = options.scaling;
    // The run waits for the encoder whenever the queue is full, so a frame ahead is
    // enough; a window's recording cannot wait, and keeps the longer default queue.
    settings.queueBytes = 1u << 20;
    std::string error;
    auto recorder = Recorder::Start(settings, &error);
    if (!recorder) {
      std::fprintf(stderr, "vkmag: %s\n", error.c_str());
      return false;
    }
    recording->Add(std::move(recorder));
    return true;
  };
  if (!options.record.empty() && !add(options.record, true)) return nullptr;
  if (!options.recordAudio.empty() && !add(options.recordAudio, false)) return nullptr;
  return recording;
}

bool ScaleOnCommandLine(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--scale" || arg.rfind("--scale=", 0) == 0) return true;
  }
  return false;
}

// The settings file under the command line: what the file holds applies first, every
// argument over it. A headless run reads one only when --config names it, so that a
// person's settings never change what a script sees, and writes none.
struct SettingsInUse {
  std::string path;  // "" = none
  bool save = false;
  RememberedSettings remembered;
};

SettingsInUse LoadSettings(const std::vector<std::string>& args, CommandLine* options) {
  SettingsInUse use;
  ImsFillDefaults(&use.remembered.sound);
  if (options->headless && options->config.empty()) return use;
  use.path = options->config.empty() ? DefaultSettingsPath() : options->config;
  use.save = !options->headless;
  if (use.path.empty()) return use;
  const SettingsRead read = ReadSettingsFile(use.path);
  if (!read.savable) {
    // What cannot be read cannot be written back without losing the person's lines.
    use.save = false;
    std::fprintf(stderr, "vkmag: %s %s; left as it is, and nothing is saved to it\n",
                 use.path.c_str(), read.problems.front().c_str());
    return use;
  }
  CommandLine merged;
  std::vector<std::string> problems = read.problems;
  ApplySettings(read.settings, &merged, &use.remembered, &problems);
  for (const std::string& problem : problems)
    std::fprintf(stderr, "vkmag: %s %s; ignored\n", use.path.c_str(), problem.c_str());
  std::string error;
  if (ParseCommandLine(args, &merged, &error) == ParseResult::Run) *options = merged;
  return use;
}

void SaveSettings(const SettingsInUse& use, const std::vector<SettingLine>& lines) {
  if (!use.save || use.path.empty()) return;
  std::string error;
  if (!WriteSettingsFile(use.path, lines, &error))
    std::fprintf(stderr, "vkmag: cannot save the settings in %s: %s\n", use.path.c_str(),
                 error.c_str());
}

// A script that asked for more than the run lived to do says what it did not get (a run
// that failed has said why already).
void TellScriptNotRun(const HeadlessHost& headless) {
  const ScriptEvent* left = headless.FirstEventNotRun();
  if (!left) return;
  std::fprintf(stderr,
               "vkmag: the reader ended after frame %d, before script line %d (\"%s\") ran; it "
               "and the lines after it did nothing\n",
               headless.FrameCount(), left->line, left->text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(true);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  CommandLine options;
  std::string error;
  switch (ParseCommandLine(args, &options, &error)) {
    case ParseResult::Error:
      std::fprintf(stderr, "%s\n%s\n", error.c_str(), UsageText().c_str());
      return 2;
    case ParseResult::Exit:
      if (options.version) {
        std::printf("vkmag %s\n", VKMAG_VERSION);
      } else if (options.listAudioDevices) {
        SdlAudioOutputs outputs;
        std::printf("%s\n", kDeviceDefault);
        for (const std::string& name : outputs.Names()) std::printf("%s\n", name.c_str());
        std::printf("%s\n", kDeviceNone);
      } else {
        std::fputs(HelpText().c_str(), stdout);
      }
      return 0;
    case ParseResult::Run:
      break;
  }

  // Whether the command line itself names an output: only such a choice may end the run.
  const bool deviceOnCommandLine = !options.audioDevice.empty();
  const SettingsInUse settings = LoadSettings(args, &options);

  // Started from a menu or a plain terminal with no magazine at hand, an installed reader
  // opens the sample installed with it rather than refusing the empty current folder (a
  // current folder that is a shelf is opened as one).
  if (options.path.empty() && options.dir.empty() && !CheckMagazinePath("", &options.dir, &error) &&
      !IsShelfFolder("")) {
    std::string sample = InstalledSampleFolder();
    if (!sample.empty()) {
      std::fprintf(stderr, "vkmag: no magazine in the current folder; opening the sample in %s\n",
                   sample.c_str());
      options.dir = sample;
    }
  }
  // A folder that is no magazine but holds some is a shelf.
  const std::string given = options.path.empty() ? options.dir : options.path;
  bool shelf = false;
  if (!CheckMagazinePath(given, &options.dir, &error)) {
    shelf = IsShelfFolder(given);
    if (!shelf) {
      std::fprintf(stderr, "vkmag: %s\n", error.c_str());
      return 1;
    }
  }

  Machine pc;
  VbeCard card(pc, VbeSettings{});
  MouseDriver mouse(pc, true);
  std::unique_ptr<HostLink> host;
  SdlAudioOutputs audioOutputs;
  std::unique_ptr<TimedRecording> recording;
  HeadlessHost* headless = nullptr;
  SoundOptions sound;
  sound.noAudio = options.noAudio;
  sound.device = options.audioDevice;
  sound.deviceChosen = deviceOnCommandLine;
  sound.setup = &settings.remembered.sound;
  sound.rememberSetup = [&settings](const SoundSetup& setup, const std::string& device) {
    SaveSettings(settings, SoundSetupLines(setup, device));
  };
  SdlHost* window = nullptr;
  // A headless run stopped by a signal ends as its script's end would, its recording
  // finished, and then by that signal.
  std::unique_ptr<StopSignals> stopSignals;
  if (options.headless) {
    stopSignals = std::make_unique<StopSignals>();
    std::vector<ScriptEvent> events;
    if (!options.script.empty() && !ReadScript(options.script, &events)) return 2;
    const int fps = options.fps > 0 ? options.fps : 60;
    auto own = std::make_unique<HeadlessHost>(pc, mouse, std::move(events), fps);
    headless = own.get();
    host = std::move(own);
    sound.headless = true;
    if (!options.record.empty() || !options.recordAudio.empty()) {
      recording = StartRecording(options, fps);
      if (!recording) return 1;
      recording->ShowProgress(true, headless->LastScriptFrame());
      recording->Listen();
      headless->SetRecording(recording.get());
      // A run that ends in failure leaves no half-written file.
      pc.AddEmergencyShutdown([r = recording.get()] { r->Abandon(); });
    }
  } else {
    HostOptions hostOptions;
    hostOptions.title = WindowTitle(shelf ? given : options.dir);
    hostOptions.keepWindow = shelf;
    hostOptions.typedText = shelf;
    hostOptions.scale = options.scale;
    hostOptions.scaling = options.scaling;
    hostOptions.fullscreen = options.fullscreen;
    hostOptions.fps = options.fps;
    // A closed window ends the process: nothing is heard or seen any more, so the sound is
    // silenced at once instead of waiting for SDL's audio shutdown.
    hostOptions.onClose = [&audioOutputs] { audioOutputs.LeaveUpAtExit(); };
    // A --scale on the command line asks for a size; otherwise the last window's place.
    if (!ScaleOnCommandLine(args)) hostOptions.place = settings.remembered.window;
    auto sdl = std::make_unique<SdlHost>(pc, mouse, hostOptions);
    if (!sdl->Ready()) {
      std::fprintf(stderr, "vkmag: no display: %s (--headless runs without one)\n",
                   sdl->Error().c_str());
      return 1;
    }
    window = sdl.get();
    host = std::move(sdl);
    sound.interactive = ImsTerminalIsInteractive();
    sound.outputs = &audioOutputs;
  }
  pc.SetHost(host.get());
  // Reading places are the desktop's: a headless run neither resumes nor remembers.
  const PlaceStore places{settings.path, settings.save && !options.headless};
  int status = 0;
  if (shelf) {
    status = RunShelf(pc, given, options, sound, places);
  } else {
    ResumePlace storage;
    const std::string hash = places.save ? MagazineHash(options.dir) : std::string();
    const ReadingPlaces reading =
        PlacesFor(places, hash, ResumeChoice(options, Resume::kOffer), &storage);
    if (reading.offered)
      std::fprintf(stderr, "vkmag: F6 continues where you left this magazine (%s, page %d)\n",
                   Cp437ToUtf8(reading.offered->document).c_str(),
                   static_cast<int>(reading.offered->page));
    status = RunViewer(pc, options, sound, reading);
  }
  if (recording) {
    headless->SetRecording(nullptr);
    const bool fellShort = recording->Failed();
    std::string why;
    if (!recording->Finish(headless->Microseconds(), &why) || fellShort) {
      std::fprintf(stderr, "vkmag: %s\n", why.empty() ? "the recording failed" : why.c_str());
      status = 1;
    }
  }
  if (const int signal = StopSignals::Caught()) {
    std::fprintf(stderr, "vkmag: stopped by %s after frame %d%s\n",
                 StopSignals::Name(signal).c_str(), headless ? headless->FrameCount() : 0,
                 recording && status == 0 ? "; the recording holds everything up to it" : "");
    pc.SetHost(nullptr);
    EndBySignal(signal);
  }
  if (headless && status == 0) TellScriptNotRun(*headless);
  if (window && window->LastPlace().known) SaveSettings(settings, WindowLines(window->LastPlace()));
  pc.SetHost(nullptr);
  // A shot the script asked for and did not get is a failed run, though the run went on.
  if (status == 0 && headless && headless->ShotsFailed() > 0) status = 1;
  return status;
}
