// Songs switched while the audio device's callback mixes: the reader stops, frees, loads
// and starts songs from its own thread (a link, a key, the music button) while SDL's thread
// pulls samples. Run under ThreadSanitizer in CI; here it must simply hold and keep playing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl_audio_device.h"
#include "platform/ims.h"
#include "sound_kit.h"
#include "test_songs.h"

namespace {

class SongSwitchTest : public SoundKitTest {
 protected:
  SdlAudioOutputs outputs;  // the desktop's outputs, kept until the kit is closed
};

TEST_F(SongSwitchTest, SongsSwitchedWhileTheCallbackMixes) {
  // The dummy driver pulls samples on its own thread at the pace of real output, as a sound
  // card would, and needs no device or file.
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ImsOptions options;
  options.outputs = &outputs;
  StartKit(options);
  if (before) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  if (ImsIsSilent()) GTEST_SKIP() << "SDL has no dummy audio driver here";

  const std::vector<uint8_t> songs[2] = {RowSongBytes(2, 8, 3, 180), TestLoopSong("other")};
  std::vector<uint8_t> playing;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int switches = 0;
  uint32_t last = 0;
  while (std::chrono::steady_clock::now() < until) {
    // As the music code switches: stop, free, then load and start the next.
    ImsStop();
    ImsFreeModule(module);
    playing = songs[switches % 2];
    mbinfile file;
    file.Open(playing.data(), static_cast<uint32_t>(playing.size()));
    ASSERT_EQ(ImsLoadModule(module, file), 0);
    ASSERT_NE(ImsLoadSamples(module), 0);
    ASSERT_NE(ImsPlay(module), 0);
    ImsSetLooping(1);
    ++switches;
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(switches % 7));
      last = ImsGetPosition();
    }
  }
  EXPECT_GT(switches, 20);
  // The last song plays on: its position moves.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(ImsGetPosition(), last);
}

}  // namespace
