#include "app/command_line.h"

#include "base/ascii.h"
#include "base/integer.h"

const char* UsageText() {
  return "usage: vkmag [/nointro] [/noanim] [--dir DIR] [--scale N] [--scaling "
         "sharp|integer|nearest]\n"
         "             [--fullscreen] [--fps N] [--no-audio] [--headless [--script FILE]]\n"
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
    } else if (name == "--scale") {
      std::string v;
      if (!takeValue(&v) || !ParseInteger(v, IntegerForm::kDigits, 1, 16, &out->scale))
        return bad("--scale takes a whole number from 1 to 16");
    } else if (name == "--fps") {
      std::string v;
      if (!takeValue(&v) || !ParseInteger(v, IntegerForm::kDigits, 0, 1000, &out->fps))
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
  return ParseResult::Run;
}
