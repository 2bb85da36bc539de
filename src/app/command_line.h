// The command line: the DOS reader's two switches, the port's own "--" options (their table
// is in app/options.h) and the magazine named plainly.
#pragma once

#include <string>
#include <vector>

#include "scale/scale_mode.h"

struct CommandLine {
  // Every "--" option starts at its default from the option table.
  CommandLine();

  // The DOS switches.
  int introOn = 1;  // 0 after "/nointro"
  int animOn = 1;   // 0 after "/noanim"
  // The port's own options.
  std::string dir;  // magazine folder ("" = current)
  int scale = 0;    // 0 = largest that fits
  ScaleMode scaling = ScaleMode::Sharp;
  bool fullscreen = false;
  int fps = 0;  // 0 = unlimited
  bool noAudio = false;
  std::string audioDevice;  // "" = not given; "default", "none" or an output's name
  bool listAudioDevices = false;
  std::string config;  // the settings file; "" = the usual one
  // Where a magazine opens when it was read before: where it was left, unless --no-resume
  // (which wins over --resume). A headless run never resumes.
  bool resume = false;
  bool noResume = false;
  bool headless = false;
  bool preview = false;  // reload the document on the preview's signal
  std::string script;
  std::string record;                  // headless: the video file (.mp4, .webm, .mkv)
  std::string recordAudio;             // headless: the sound alone (.wav, .flac)
  std::string videoCodec, audioCodec;  // "" = the container's own
  int quality = -1;                    // the video codec's quality scale; -1 = its default
  bool help = false;
  bool version = false;
  // The magazine given as a plain argument (a folder or its vk_nerol.dat), as typed. It has
  // been checked by nothing yet; it goes into `dir` once it has (app/magazine_path.h).
  std::string path;
};

enum class ParseResult { Run, Exit, Error };

// Reads every argument after the program name.
// - "/nointro" and "/noanim" match whole arguments, case ignored; any other word that starts
//   with one "/" and has no other "/" in it, or starts with "\" or a single "-", is a DOS
//   switch we do not know and is ignored, as it was on DOS.
// - A "--" option is looked up in the option table; an unknown one, or one given a bad value,
//   is an error and `*error` names it. "--" alone ends the options.
// - Any other word is the magazine (`path`); only one may be given, and not with --dir.
ParseResult ParseCommandLine(const std::vector<std::string>& args, CommandLine* out,
                             std::string* error);

// The usage line(s), built from the option table, for errors.
std::string UsageText();
// The usage and one line of help for each option, switch and argument, for --help.
std::string HelpText();
