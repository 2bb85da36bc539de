// What the settings file's lines mean: the remembered options, the sound set-up and the
// window, each bad line named and passed over, and the lines the reader writes back.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Stands for one parsed line of the file. An empty section means the line comes before any
// [section] heading, where the general options live.
SettingLine Line(int line, const char* section, const char* key, const char* value) {
  return SettingLine{line, section, key, value};
}

TEST(SettingsTest, TheFileSetsOptionsSoundAndWindow) {
  CommandLine options;
  RememberedSettings remembered;
  // Starting from the defaults gives the sound fields known values before the lines are applied.
  ImsFillDefaults(&remembered.sound);
  std::vector<std::string> problems;
  // Two targets are filled: lines without a section go to the options, lines under sound and
  // window go to the remembered settings.
  ApplySettings({Line(1, "", "scale", "2"), Line(2, "", "scaling", "nearest"),
                 Line(3, "", "fullscreen", "yes"), Line(4, "", "fps", "30"),
                 Line(5, "", "audio-device", "USB Audio"), Line(6, "sound", "rate", "22050"),
                 Line(7, "sound", "bits", "8"), Line(8, "sound", "channels", "mono"),
                 Line(9, "sound", "interpolation", "spline"), Line(10, "sound", "amplify", "150"),
                 Line(11, "sound", "separation", "50"), Line(12, "sound", "buffer", "4096"),
                 Line(13, "window", "x", "-10"), Line(14, "window", "y", "20"),
                 Line(15, "window", "width", "800"), Line(16, "window", "height", "600")},
                &options, &remembered, &problems);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  EXPECT_EQ(options.scale, 2);
  EXPECT_EQ(options.scaling, ScaleMode::Nearest);
  EXPECT_TRUE(options.fullscreen);
  EXPECT_EQ(options.fps, 30);
  EXPECT_EQ(options.audioDevice, "USB Audio");
  const SoundSetup& s = remembered.sound;
  EXPECT_EQ(s.rate, 22050);
  // The words and numbers of the file become flags and codes: bits 8 gives bits16 = 0, mono gives
  // stereo = 0, spline gives 2, and separation is stored as panning.
  EXPECT_EQ(s.bits16, 0);
  EXPECT_EQ(s.stereo, 0);
  EXPECT_EQ(s.interpolation, 2);
  EXPECT_EQ(s.amplify, 150);
  EXPECT_EQ(s.panning, 50);
  EXPECT_EQ(s.bufferSize, 4096);
  // All four window lines were given, which is what makes the place known. A negative x is
  // accepted.
  EXPECT_TRUE(remembered.window.known);
  EXPECT_EQ(remembered.window.x, -10);
  EXPECT_EQ(remembered.window.height, 600);
}

// Every case passes a single faulty line and expects exactly one problem, with the fields checked
// below still at their defaults. The says text is searched for anywhere in the message, so a row
// may give only the part that matters.
TEST(SettingsTest, ABadLineIsNamedAndChangesNothing) {
  struct Case {
    const char* name;
    SettingLine line;
    const char* says;
  } cases[] = {
      {"unknown key", Line(3, "", "colour", "red"), "line 3: no setting is called \"colour\""},
      {"an option not remembered", Line(4, "", "headless", "yes"), "no setting is called"},
      {"a value out of range", Line(5, "", "scale", "17"), "line 5: scale takes a whole number"},
      {"a choice not offered", Line(6, "", "scaling", "blurry"), "scaling takes sharp"},
      {"a flag that is not yes or no", Line(7, "", "fullscreen", "maybe"), "takes yes or no"},
      {"a rate past the mixer", Line(8, "sound", "rate", "96000"), "line 8: rate takes"},
      {"a word the set-up lacks", Line(9, "sound", "channels", "surround"),
       "channels takes mono or stereo"},
      {"a sound key not known", Line(10, "sound", "reverb", "50"), "no sound setting"},
      {"a section not known", Line(11, "colours", "x", "1"), "no section is called [colours]"},
      {"a window number that is not one", Line(12, "window", "x", "1e3"), "x takes"},
  };
  for (const Case& c : cases) {
    // Everything is made anew for each case, so a value that slipped through in one cannot show up
    // in the next.
    CommandLine options;
    const CommandLine defaults;
    RememberedSettings remembered;
    ImsFillDefaults(&remembered.sound);
    // Filled by the same function as remembered.sound, so a difference between the two can only
    // come from the line applied.
    SoundSetup soundDefaults;
    ImsFillDefaults(&soundDefaults);
    std::vector<std::string> problems;
    ApplySettings({c.line}, &options, &remembered, &problems);
    ASSERT_EQ(problems.size(), 1u) << c.name;
    EXPECT_NE(problems[0].find(c.says), std::string::npos) << c.name << ": " << problems[0];
    EXPECT_EQ(options.scale, defaults.scale) << c.name;
    EXPECT_EQ(options.scaling, defaults.scaling) << c.name;
    EXPECT_EQ(options.fullscreen, defaults.fullscreen) << c.name;
    // Checked against false because one case tries to set headless from the file, which is
    // refused.
    EXPECT_FALSE(options.headless) << c.name;
    EXPECT_EQ(remembered.sound.rate, soundDefaults.rate) << c.name;
    EXPECT_EQ(remembered.sound.stereo, soundDefaults.stereo) << c.name;
  }
}

// A place needs x, y, width and height together. Here y and height are missing, so x = 5 and width
// = 900 are not used, although neither line is wrong in itself.
TEST(SettingsTest, APartWindowPlaceIsNotRestored) {
  CommandLine options;
  RememberedSettings remembered;
  std::vector<std::string> problems;
  ApplySettings({Line(1, "window", "x", "5"), Line(2, "window", "width", "900")}, &options,
                &remembered, &problems);
  EXPECT_FALSE(remembered.window.known);
}

TEST(SettingsTest, WhatIsSavedReadsBackTheSame) {
  SoundSetup setup;
  // The defaults fill the fields the test does not name. Those set below use values picked to
  // travel through text and back.
  ImsFillDefaults(&setup);
  setup.rate = 32000;
  setup.bits16 = 0;
  setup.interpolation = 0;
  setup.bufferSize = 16384;
  WindowPlace place{true, 30, 40, 1280, 960};
  // The device name is passed beside the set-up because it is not part of SoundSetup; it comes
  // back in options.audioDevice.
  std::vector<SettingLine> lines = SoundSetupLines(setup, "Headphones");
  for (const SettingLine& l : WindowLines(place)) lines.push_back(l);

  CommandLine options;
  RememberedSettings back;
  // Starting from the defaults and not from setup means that changed values, such as rate 32000,
  // can only arrive through the lines.
  ImsFillDefaults(&back.sound);
  std::vector<std::string> problems;
  ApplySettings(lines, &options, &back, &problems);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  EXPECT_EQ(options.audioDevice, "Headphones");
  // The raw bytes of the whole struct are compared, so a new field is covered without a line here,
  // provided the test gives it a value other than its default.
  EXPECT_EQ(std::memcmp(&back.sound, &setup, sizeof setup), 0);
  EXPECT_TRUE(back.window.known);
  EXPECT_EQ(back.window.x, 30);
  EXPECT_EQ(back.window.width, 1280);
}

}  // namespace
