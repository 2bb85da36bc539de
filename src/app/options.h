// Every "--" option of the reader as data: its name, the kind of value it takes, the values
// allowed, its default and its help. The command-line parser, the usage and help texts, a
// settings file and the manual page all walk this one table, so an option is added in one
// place (plus the field it fills in CommandLine).
#pragma once

#include <span>
#include <string>
#include <variant>

#include "app/command_line.h"
#include "base/named_choice.h"

enum class OptionKind {
  Flag,    // no value; present = on
  Text,    // any non-empty word (a folder, a file, a name)
  Number,  // a whole number from `min` to `max`
  Choice,  // one of the words of `choices`
};

// Where an option's value goes. A Choice fills an enum whose values are the positions of
// its words in `choices`.
using OptionField = std::variant<bool CommandLine::*, int CommandLine::*,
                                 std::string CommandLine::*, ScaleMode CommandLine::*>;

// What an option needs of the build: the web build records nothing and keeps no settings
// file, so its usage and help do not offer those options and its parser does not know them.
enum class Capability { kNone, kRecording, kSettingsFile };
bool BuildHas(Capability capability);

struct OptionRow {
  const char* name;  // without the leading "--"; also its key in a settings file
  OptionKind kind;
  const char* valueName;     // what the value is called in the usage ("N", "DIR"); "" for a flag
  const char* defaultValue;  // as it would be typed, applied before any argument; nullptr = none
  const char* defaultNote;   // what the default means when it is not a plain value, or nullptr
  const char* help;          // one line, no final full stop
  OptionField field;
  int min = 0, max = 0;                  // Number
  std::span<const NamedChoice> choices;  // Choice
  bool endsRun = false;                  // print something and exit (--help, --version)
  bool remembered = false;               // a setting a settings file may hold
  Capability needs = Capability::kNone;  // a build without it leaves the option out
};

// A DOS switch or the plain argument: only a name and its help (for usage, help and manual).
struct WordRow {
  const char* name;
  const char* help;
};

// The options this build has.
std::span<const OptionRow> Options();
std::span<const WordRow> DosSwitches();
const WordRow& MagazineArgument();

// The option called `name` (without "--"), or nullptr.
const OptionRow* FindOption(const std::string& name);

// Sets `option` in `*out` from `value` as typed (ignored for a flag, which is set on).
// Returns false with `*error` saying what the option takes when the value is not allowed.
bool ApplyOption(const OptionRow& option, const std::string& value, CommandLine* out,
                 std::string* error);

// "sharp|integer|nearest" for a Choice, else the value name.
std::string ValueSyntax(const OptionRow& option);
