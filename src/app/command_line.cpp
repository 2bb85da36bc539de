/*
 * Turns the program's words into a CommandLine and writes the usage and help texts, with the
 * option rows of app/options.h behind both. ParseCommandLine goes through the words once from left
 * to right: a "--" word is looked up and handed with its value to ApplyOption, and others are DOS
 * switches or the magazine's path. Rules that join several options wait until all words are read.
 * A new option row appears in the texts and is found by the parser, but a new DOS switch also
 * needs its own branch in ParseCommandLine.
 */
#include "app/command_line.h"

#include <algorithm>

#include "app/options.h"
#include "base/ascii.h"
#include "base/edit_distance.h"

namespace {

// DOS took any word and looked only for its two switches; words shaped like a DOS or Unix
// switch still mean nothing to us and are passed over. "/home/me/mag" is a path, not a switch.
bool IsForeignSwitch(const std::string& arg) {
  // An empty word is not a switch, so it goes on to the caller's error instead of vanishing.
  if (arg.empty()) return false;
  if (arg[0] == '\\') return true;
  if (arg[0] == '-') return arg.size() == 1 || arg[1] != '-';
  // "/q" is passed over and so is "/mag"; a folder directly under the root has to be given as
  // "/mag/" or after "--". A lone "/" counts as a path.
  return arg[0] == '/' && arg.find('/', 1) == std::string::npos && arg.size() > 1;
}

std::string UnknownOption(const std::string& name) {
  std::string message = "unknown option --" + name;
  const OptionRow* nearest = nullptr;
  size_t best = 3;  // a typo or two, not a different word
  for (const OptionRow& option : Options()) {
    size_t d = EditDistance(name, option.name);
    // Strictly less, so with the start at 3 only distances up to 2 count, and of equally near
    // names the first row wins.
    if (d < best) best = d, nearest = &option;
  }
  if (nearest) message += std::string(" (did you mean --") + nearest->name + "?)";
  return message;
}

}  // namespace

std::string UsageText() {
  const std::string lead = "usage: vkmag";
  std::vector<std::string> words;
  for (const WordRow& word : DosSwitches()) words.push_back(std::string("[") + word.name + "]");
  for (const OptionRow& option : Options()) {
    std::string word = std::string("[--") + option.name;
    if (option.kind != OptionKind::Flag) word += " " + ValueSyntax(option);
    words.push_back(word + "]");
  }
  words.push_back(std::string("[") + MagazineArgument().name + "]");

  std::string text = lead, line = lead;
  for (const std::string& word : words) {
    // `line` mirrors the last line of `text` to measure it. With 80 characters there, a word of 9
    // still fits (80 + 1 + 9 = 90) and one of 10 starts a new line.
    if (line.size() + 1 + word.size() > 90) {
      text += "\n" + std::string(lead.size(), ' ');
      line = std::string(lead.size(), ' ');
    }
    text += " " + word;
    line += " " + word;
  }
  return text;
}

std::string HelpText() {
  auto row = [](std::string left, const std::string& help) {
    // At 24 characters no gap would be left before the help, so it moves to the next line,
    // indented by 26: the two leading spaces plus the column of 24.
    if (left.size() < 24)
      left.resize(24, ' ');
    else
      left += "\n" + std::string(26, ' ');
    return "  " + left + help + "\n";
  };
  std::string text = UsageText() + "\n\n";
  text += row(MagazineArgument().name, MagazineArgument().help);
  for (const WordRow& word : DosSwitches()) text += row(word.name, word.help);
  for (const OptionRow& option : Options()) {
    std::string left = std::string("--") + option.name;
    if (option.kind != OptionKind::Flag) left += " " + ValueSyntax(option);
    std::string help = option.help;
    if (option.defaultValue)
      help += std::string(" (default: ") + option.defaultValue + ")";
    else if (option.defaultNote)
      help += std::string(" (default: ") + option.defaultNote + ")";
    text += row(left, help);
    if (option.kind == OptionKind::Choice)
      for (const NamedChoice& choice : option.choices)
        text += row(std::string("  ") + choice.name, choice.help);
  }
  return text;
}

// Fills `out` while reading, so after an Error it may hold part of the words. `out->path` must be
// empty on entry, since takePath sees a filled one as a second magazine.
ParseResult ParseCommandLine(const std::vector<std::string>& args, CommandLine* out,
                             std::string* error) {
  auto bad = [&](const std::string& what) {
    *error = "vkmag: " + what;
    return ParseResult::Error;
  };
  auto takePath = [&](const std::string& path) {
    if (!out->path.empty()) return false;
    out->path = path;
    return true;
  };
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After a bare "--" everything is taken as a path, even "--fps" or "/nointro".
    if (optionsEnded || arg.rfind("--", 0) != 0) {
      if (!optionsEnded && EqualsIgnoringCase(arg, "/nointro")) {
        out->introOn = 0;
      } else if (!optionsEnded && EqualsIgnoringCase(arg, "/noanim")) {
        out->animOn = 0;
      } else if (!optionsEnded && IsForeignSwitch(arg)) {
        // DOS: a switch it does not know is passed over without a word.
      } else if (arg.empty()) {
        return bad("an empty word where the magazine's path goes");
      } else if (!takePath(arg)) {
        return bad("one magazine at a time: \"" + out->path + "\" and \"" + arg + "\"");
      }
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }

    std::string name = arg.substr(2), value;
    bool inlineValue = false;
    // Splits at the first '=', so "--a=b=c" gives the name "a" and the value "b=c". "--a=" counts
    // as an empty value given, and the next word is not used up.
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      inlineValue = true;
    }
    const OptionRow* option = FindOption(name);
    if (!option) return bad(UnknownOption(name));
    if (option->kind == OptionKind::Flag) {
      if (inlineValue) return bad("--" + name + " takes no value");
    } else if (!inlineValue) {
      if (i + 1 >= args.size()) return bad("--" + name + " needs " + ValueSyntax(*option));
      // Takes the next word whatever it looks like, even one starting with "--", and moves the
      // index so that it is not read again.
      value = args[++i];
    }
    std::string what;
    if (!ApplyOption(*option, value, out, &what)) return bad(what);
    // Ends at once: later words are not looked at, and the joint checks below are skipped.
    if (option->endsRun) return ParseResult::Exit;
  }
  // Checked after the loop so that the order of words does not matter: --script may come before
  // --headless.
  if (!out->script.empty() && !out->headless) return bad("--script goes with --headless");
  if ((!out->record.empty() || !out->recordAudio.empty()) && !out->headless)
    return bad("--record and --record-audio go with --headless (the window records with Alt+R)");
  if (!out->path.empty() && !out->dir.empty())
    return bad("the magazine is named twice: --dir " + out->dir + " and " + out->path);
  return ParseResult::Run;
}
