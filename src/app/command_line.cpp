#include "app/command_line.h"

#include <cstdlib>

namespace {

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == 0;
}

bool ParseInt(const std::string& text, int lo, int hi, int* out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  int v = std::atoi(text.c_str());
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

const char* UsageText() {
  return "usage: vkmag [/nointro] [/noanim] [--dir DIR] [--scale N] [--scaling "
         "sharp|integer|nearest]\n"
         "             [--fullscreen] [--fps N] [--no-audio] [--headless [--script FILE]]\n"
         "             [--record OUT.mp4|.webm|.mkv] [--record-audio OUT.wav|.flac]\n"
         "             [--video-codec NAME] [--audio-codec NAME] [--quality N]\n"
         "             [--help] [--version]";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args, CommandLine* out,
                             std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (EqualsIgnoringCase(arg, "/nointro")) {
      out->introOn = 0;
      continue;
    }
    if (EqualsIgnoringCase(arg, "/noanim")) {
      out->animOn = 0;
      continue;
    }
    if (arg.rfind("--", 0) != 0) continue;  // other arguments are ignored, as on DOS

    std::string name = arg, value;
    bool inlineValue = false;
    size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    auto takeValue = [&](std::string* v) {
      if (inlineValue) {
        *v = value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    auto bad = [&](const std::string& what) {
      *error = "vkmag: " + what;
      return ParseResult::Error;
    };

    if (name == "--help") {
      out->help = true;
      return ParseResult::Exit;
    } else if (name == "--version") {
      out->version = true;
      return ParseResult::Exit;
    } else if (name == "--fullscreen") {
      out->fullscreen = true;
    } else if (name == "--no-audio") {
      out->noAudio = true;
    } else if (name == "--headless") {
      out->headless = true;
    } else if (name == "--dir") {
      if (!takeValue(&out->dir) || out->dir.empty()) return bad("--dir needs a folder");
    } else if (name == "--script") {
      if (!takeValue(&out->script) || out->script.empty()) return bad("--script needs a file");
    } else if (name == "--record") {
      if (!takeValue(&out->record) || out->record.empty()) return bad("--record needs a file");
    } else if (name == "--record-audio") {
      if (!takeValue(&out->recordAudio) || out->recordAudio.empty())
        return bad("--record-audio needs a file");
    } else if (name == "--video-codec") {
      if (!takeValue(&out->videoCodec) || out->videoCodec.empty())
        return bad("--video-codec needs an encoder's name");
    } else if (name == "--audio-codec") {
      if (!takeValue(&out->audioCodec) || out->audioCodec.empty())
        return bad("--audio-codec needs an encoder's name");
    } else if (name == "--quality") {
      std::string v;
      if (!takeValue(&v) || !ParseInt(v, 0, 63, &out->quality))
        return bad("--quality takes a whole number from 0 (best) to 63");
    } else if (name == "--scale") {
      std::string v;
      if (!takeValue(&v) || !ParseInt(v, 1, 16, &out->scale))
        return bad("--scale takes a whole number from 1 to 16");
    } else if (name == "--fps") {
      std::string v;
      if (!takeValue(&v) || !ParseInt(v, 0, 1000, &out->fps))
        return bad("--fps takes a whole number from 0 (unlimited) to 1000");
    } else if (name == "--scaling") {
      std::string v;
      if (!takeValue(&v) || (v != "sharp" && v != "integer" && v != "nearest"))
        return bad("--scaling takes sharp, integer or nearest");
      out->scaling = v;
    }
    // Unknown "--" words are ignored like any other argument.
  }
  if (!out->script.empty() && !out->headless) {
    *error = "vkmag: --script goes with --headless";
    return ParseResult::Error;
  }
  if ((!out->record.empty() || !out->recordAudio.empty()) && !out->headless) {
    *error =
        "vkmag: --record and --record-audio go with --headless (the window records with Alt+R)";
    return ParseResult::Error;
  }
  return ParseResult::Run;
}
