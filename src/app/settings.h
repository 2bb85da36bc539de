// What the settings file means to the reader. Its keys before any section are the options
// of the option table that may be remembered (scale, scaling, fullscreen, fps,
// audio-device); [sound] holds the sound set-up's last choices, which the set-up screen
// starts from and saves back; [window] the window's place at the end of the last run.
//
// Failure modes: a key not known, or a value the option does not take, is one problem
// line naming the line; the setting is ignored and the rest still apply.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "files/settings_file.h"
#include "host/host_options.h"
#include "platform/ims.h"

struct RememberedSettings {
  SoundSetup sound{};  // the kit's defaults, changed by [sound]
  WindowPlace window;
};

// Applies `settings` over `options` (which holds the defaults) and `remembered`; each
// problem is added to `problems` as "line N: ...".
void ApplySettings(const std::vector<SettingLine>& settings, CommandLine* options,
                   RememberedSettings* remembered, std::vector<std::string>* problems);

// The lines that save the set-up screen's choices (the output as --audio-device names it).
std::vector<SettingLine> SoundSetupLines(const SoundSetup& setup, const std::string& device);
// The lines that save the window's place.
std::vector<SettingLine> WindowLines(const WindowPlace& place);
