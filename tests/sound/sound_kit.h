// The sound kit as the sound tests start it: its defaults, on the test's machine (whose
// clock the test moves), and a song loaded, prepared, started and looping. Whatever a test
// started is freed and closed after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ims.h"
#include "platform/machine.h"

class SoundKitTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ImsFreeModule(module);
    ImsClose();
  }

  // The silent device on the machine's clock unless `options` say otherwise.
  void StartKit(ImsOptions options = HeadlessOptions()) {
    ImsFillDefaults(&setup);
    options.machine = &pc;
    ASSERT_EQ(ImsInit(&setup, options, &status), 1);
  }
  static ImsOptions HeadlessOptions() {
    ImsOptions options;
    options.headless = true;
    return options;
  }

  // Loads, prepares and starts `xm`, looping; the clock reads the machine's time of the call.
  void Play(const std::vector<uint8_t>& xm) {
    song = xm;
    ASSERT_FALSE(song.empty());
    mbinfile file;
    file.Open(song.data(), static_cast<uint32_t>(song.size()));
    ASSERT_EQ(ImsLoadModule(module, file), 0);
    ASSERT_NE(ImsLoadSamples(module), 0);
    ASSERT_NE(ImsPlay(module), 0);
    ImsSetLooping(1);
  }

  Machine pc;
  SoundSetup setup;
  ImsInitStatus status = ImsInitStatus::kRunning;
  ImsModule module;
  std::vector<uint8_t> song;  // the bytes the module was read from, kept while it plays
};
