// The command line: the DOS reader's two switches and the port's own "--" options.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
  // The DOS switches.
  int introOn = 1;  // 0 after "/nointro"
  int animOn = 1;   // 0 after "/noanim"
  // The port's own options.
  std::string dir;  // magazine folder ("" = current)
  int scale = 0;    // 0 = largest that fits
  std::string scaling = "sharp";
  bool fullscreen = false;
  int fps = 60;  // 0 = unlimited
  bool noAudio = false;
  bool headless = false;
  std::string script;
  std::string record;                  // headless: the video file (.mp4, .webm, .mkv)
  std::string recordAudio;             // headless: the sound alone (.wav, .flac)
  std::string videoCodec, audioCodec;  // "" = the container's own
  int quality = -1;                    // the video codec's quality scale; -1 = its default
  bool help = false;
  bool version = false;
};

enum class ParseResult { Run, Exit, Error };

// Reads every argument after the program name. "/nointro" and "/noanim" match whole
// arguments, case ignored; anything else that is not one of our "--" options is ignored,
// as it was on DOS. A "--" option given a bad value is an error: `*error` says which.
ParseResult ParseCommandLine(const std::vector<std::string>& args, CommandLine* out,
                             std::string* error);

const char* UsageText();
