/*
 * Turns one constant table of options into the list this build offers, and writes typed values
 * into a CommandLine through the member pointer that each row carries. The table is filtered once,
 * on first use; lookup by name and the defaults set by the CommandLine constructor both work on
 * that filtered list, so an option the build lacks is neither found nor given a default. Defaults
 * and typed values share one path, ApplyOption, which checks a value against its row and, when it
 * is refused, builds the error text from the same row. The type of the target field, more than the
 * row's kind, decides how a value is converted, so the two must agree in each row.
 */
#include "app/options.h"

#include <vector>

#include "base/integer.h"
#include "files/settings_file.h"
#include "record/media_writer.h"

namespace {

// Each row names only the fields it uses; the rest keep their defaults from OptionRow.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr OptionRow kOptions[] = {
    {.name = "dir",
     .kind = OptionKind::Text,
     .valueName = "DIR",
     .defaultValue = nullptr,
     .defaultNote = "the current folder",
     .help = "the magazine folder, with vk_nerol.dat and/or data/",
     .field = &CommandLine::dir},
    {.name = "scale",
     .kind = OptionKind::Number,
     .valueName = "N",
     .defaultValue = nullptr,
     .defaultNote = "the largest that fits",
     .help = "window size as a multiple of 640x480, at most what fits",
     .field = &CommandLine::scale,
     .min = 1,
     .max = 16,
     .remembered = true},
    {.name = "scaling",
     .kind = OptionKind::Choice,
     .valueName = "MODE",
     .defaultValue = "sharp",
     .defaultNote = nullptr,
     .help = "how the picture fills the window",
     .field = &CommandLine::scaling,
     .choices = kScaleModeNames,
     .remembered = true},
    {.name = "fullscreen",
     .kind = OptionKind::Flag,
     .valueName = "",
     .defaultValue = nullptr,
     .defaultNote = "a window",
     .help = "borderless fullscreen on the window's display",
     .field = &CommandLine::fullscreen,
     .remembered = true},
    {.name = "fps",
     .kind = OptionKind::Number,
     .valueName = "N",
     .defaultValue = "60",
     .defaultNote = nullptr,
     .help = "passes per second; 0 = as fast as the machine allows",
     .field = &CommandLine::fps,
     .min = 0,
     .max = 1000,
     .remembered = true},
    {.name = "no-audio",
     .kind = OptionKind::Flag,
     .valueName = "",
     .defaultValue = nullptr,
     .defaultNote = nullptr,
     .help = "play the songs on the silent device",
     .field = &CommandLine::noAudio},
    {.name = "audio-device",
     .kind = OptionKind::Text,
     .valueName = "NAME",
     .defaultValue = nullptr,
     .defaultNote = "the system's default",
     .help = "the sound output: default, none, or a name --list-audio-devices prints",
     .field = &CommandLine::audioDevice,
     .remembered = true},
    {.name = "list-audio-devices",
     .kind = OptionKind::Flag,
     .valueName = "",
     .defaultValue = nullptr,
     .defaultNote = nullptr,
     .help = "print the names --audio-device takes, one a line, and exit",
     .field = &CommandLine::listAudioDevices,
     .endsRun = true},
    {.name = "config",
     .kind = OptionKind::Text,
     .valueName = "FILE",
     .defaultValue = nullptr,
     .defaultNote = "$XDG_CONFIG_HOME/vkmag/vkmag.ini",
     .help = "the settings file (see the README)",
     .field = &CommandLine::config,
     .needs = Capability::kSettingsFile},
    {.name = "resume",
     .kind = OptionKind::Flag,
     .valueName = "",
     .defaultValue = nullptr,
     .defaultNote = "offered (F6) for a magazine named here, taken on a shelf",
     .help = "open the magazine where it was left (its page and history)",
     .field = &CommandLine::resume,
     .needs = Capability::kSettingsFile},
    {.name = "no-resume",
     .kind = OptionKind::Flag,
     .valueName = "",
     .defaultValue = nullptr,
     .defaultNote = nullptr,
     .help = "open the magazine at its main menu, as the DOS reader did",
     .field = &CommandLine::noResume,
     .needs = Capability::kSettingsFile},
    {.name = "headless",
     .kind = OptionKind::Flag,
     .valueName = "",
     .defaultValue = nullptr,
     .defaultNote = nullptr,
     .help = "no window and no audio device, on a virtual clock",
     .field = &CommandLine::headless},
    {.name = "preview",
     .kind = OptionKind::Flag,
     .valueName = "",
     .defaultValue = nullptr,
     .defaultNote = nullptr,
     .help = "show the document again from its file on SIGUSR1 (vkmag-tool preview)",
     .field = &CommandLine::preview},
    {.name = "script",
     .kind = OptionKind::Text,
     .valueName = "FILE",
     .defaultValue = nullptr,
     .defaultNote = nullptr,
     .help = "with --headless: the events to play (see the README)",
     .field = &CommandLine::script},
    {.name = "record",
     .kind = OptionKind::Text,
     .valueName = "OUT",
     .defaultValue = nullptr,
     .defaultNote = nullptr,
     .help = "with --headless: write the run to a video file (.mp4, .webm, .mkv lossless)",
     .field = &CommandLine::record,
     .needs = Capability::kRecording},
    {.name = "record-audio",
     .kind = OptionKind::Text,
     .valueName = "OUT",
     .defaultValue = nullptr,
     .defaultNote = nullptr,
     .help = "with --headless: write the sound alone (.wav, .flac)",
     .field = &CommandLine::recordAudio,
     .needs = Capability::kRecording},
    {.name = "video-codec",
     .kind = OptionKind::Text,
     .valueName = "NAME",
     .defaultValue = nullptr,
     .defaultNote = "the container's own",
     .help = "the video encoder of a recording (libx264, libvpx-vp9, ffv1, ...)",
     .field = &CommandLine::videoCodec,
     .needs = Capability::kRecording},
    {.name = "audio-codec",
     .kind = OptionKind::Text,
     .valueName = "NAME",
     .defaultValue = nullptr,
     .defaultNote = "the container's own",
     .help = "the sound encoder of a recording (aac, libopus, flac, pcm_s16le, ...)",
     .field = &CommandLine::audioCodec,
     .needs = Capability::kRecording},
    {.name = "quality",
     .kind = OptionKind::Number,
     .valueName = "N",
     .defaultValue = nullptr,
     .defaultNote = "the codec's own",
     .help = "a recording's video quality, lower is better (H.264 and VP9: the CRF)",
     .field = &CommandLine::quality,
     .min = 0,
     .max = 63,
     .needs = Capability::kRecording},
    {.name = "help",
     .kind = OptionKind::Flag,
     .valueName = "",
     .defaultValue = nullptr,
     .defaultNote = nullptr,
     .help = "print this help and exit",
     .field = &CommandLine::help,
     .endsRun = true},
    {.name = "version",
     .kind = OptionKind::Flag,
     .valueName = "",
     .defaultValue = nullptr,
     .defaultNote = nullptr,
     .help = "print the version and exit",
     .field = &CommandLine::version,
     .endsRun = true},
};
#pragma GCC diagnostic pop

// These names keep their slash, unlike the option rows, whose names leave out the dashes. The rows
// carry text only: they point at no CommandLine field, so adding one here changes what is listed,
// not what is understood.
constexpr WordRow kDosSwitches[] = {
    {"/nointro", "skip the intro (case ignored)"},
    {"/noanim", "the glass lens stands still until the anim button"},
};

constexpr WordRow kMagazineArgument = {"PATH",
                                       "the magazine: its folder or its vk_nerol.dat, as --dir"};

// Builds the whole error sentence from the row, so a changed range or word list needs no second
// edit. For fps it gives "--fps takes a whole number from 0 to 1000", and for dir "--dir needs
// DIR".
std::string WhatItTakes(const OptionRow& option) {
  std::string name = std::string("--") + option.name;
  switch (option.kind) {
    case OptionKind::Flag:
      return name + " takes no value";
    case OptionKind::Text:
      return name + " needs " + option.valueName;
    case OptionKind::Number:
      return name + " takes a whole number from " + std::to_string(option.min) + " to " +
             std::to_string(option.max);
    case OptionKind::Choice: {
      std::string words;
      for (size_t i = 0; i < option.choices.size(); ++i) {
        // The last word is joined with " or " and those before it with commas. With three choices,
        // i = 1 gives ", " because 2 is not 3, and i = 2 gives " or ", as in "sharp, integer or
        // nearest". A single choice gets no separator.
        if (i > 0) words += i + 1 == option.choices.size() ? " or " : ", ";
        words += option.choices[i].name;
      }
      return name + " takes " + words;
    }
  }
  // Reached only by a kind outside the enumerators, since each case above returns.
  return name;
}

}  // namespace

// Maps a capability to the module that knows whether it was built in. Options() asks this once per
// row and keeps the answer for the run, so the result must not change while the program runs.
bool BuildHas(Capability capability) {
  switch (capability) {
    case Capability::kNone:
      return true;
    case Capability::kRecording:
      return RecordingBuilt();
    case Capability::kSettingsFile:
      return SettingsFilesKept();
  }
  // A value that is none of the enumerators counts as something the build lacks, which would leave
  // its option out.
  return false;
}

// Runs the table's defaults through the same conversion as typed values, so a new CommandLine
// already holds 60 for fps and the "sharp" mode for scaling. A row without a default leaves its
// field as the member initialisation made it.
CommandLine::CommandLine() {
  // The error text is dropped, so a default that its own row refuses would go unnoticed: keep each
  // default within the row's range or word list.
  std::string unused;
  for (const OptionRow& option : Options())
    if (option.defaultValue) ApplyOption(option, option.defaultValue, this, &unused);
}

// The returned span points into a function-local static, so it stays valid after the call, as do
// the row pointers that FindOption hands out. Nothing changes the vector once it is built; adding
// rows later could move them and leave those pointers dangling.
std::span<const OptionRow> Options() {
  // Built on the first call rather than at program start, so a CommandLine constructed during
  // static initialisation in another source file still finds a complete list.
  static const std::vector<OptionRow> built = [] {
    std::vector<OptionRow> rows;
    for (const OptionRow& option : kOptions)
      if (BuildHas(option.needs)) rows.push_back(option);
    return rows;
  }();
  return built;
}
std::span<const WordRow> DosSwitches() {
  return kDosSwitches;
}
const WordRow& MagazineArgument() {
  return kMagazineArgument;
}

// The match is exact and case-sensitive, and the caller strips the dashes first: "fps" is found,
// "--fps" and "FPS" are not. An option this build leaves out gives nullptr, just like an unknown
// name.
const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& option : Options())
    if (name == option.name) return &option;
  return nullptr;
}

// The visitor is compiled once for each member type the variant can hold, and the row's active
// alternative selects which one runs. *error is written only on failure, so a caller should read
// it only after a false result.
bool ApplyOption(const OptionRow& option, const std::string& value, CommandLine* out,
                 std::string* error) {
  bool ok = true;
  std::visit(
      [&](auto member) {
        using Field = std::remove_reference_t<decltype(out->*member)>;
        Field& field = out->*member;
        // The tests must be "if constexpr": each instantiation keeps just the branch that fits its
        // field type, and the others, such as the enum cast applied to a string, would not
        // compile.
        if constexpr (std::is_same_v<Field, bool>) {
          // The value is not looked at and there is no way to pass "off": a flag can only be
          // switched on here, and it cannot fail.
          field = true;
        } else if constexpr (std::is_same_v<Field, int>) {
          // The kind is tested before parsing because min and max mean something only in a Number
          // row; an int field under another kind is refused. For scale, with its range of 1 to 16,
          // "16" is accepted and "17" is refused.
          ok = option.kind == OptionKind::Number &&
               ParseInteger(value, IntegerForm::kDigits, option.min, option.max, &field);
        } else if constexpr (std::is_same_v<Field, std::string>) {
          // An empty text is refused and the field keeps its earlier value.
          ok = !value.empty();
          if (ok) field = value;
        } else {
          // The final branch takes the one remaining field type, ScaleMode. The word's position in
          // choices becomes the enum value, so reordering the words without the enumerators would
          // select the wrong mode.
          int index = FindChoice(option.choices, value);
          // A negative index means the word is not in the list; testing it before the cast keeps
          // an invalid enum value out of the field.
          ok = index >= 0;
          if (ok) field = static_cast<Field>(index);
        }
      },
      option.field);
  if (!ok) *error = WhatItTakes(option);
  return ok;
}

// For a Choice the words themselves replace valueName, so the "MODE" of the scaling row does not
// appear here. A flag returns its empty valueName, which tells the caller there is nothing to
// print after the option.
std::string ValueSyntax(const OptionRow& option) {
  if (option.kind != OptionKind::Choice) return option.valueName;
  std::string words;
  for (const NamedChoice& choice : option.choices) {
    if (!words.empty()) words += '|';
    words += choice.name;
  }
  return words;
}
