// The silent device keeps the time of real output: a song rendered by libxmp into a WAV
// has its notes where the rows say, and the silent device reports those rows at those
// moments. And the SDL device path, through SDL's disk driver, makes audible output.
#include <gtest/gtest.h>
#include <xmp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/byte_reader.h"
#include "host/sdl_audio_device.h"
#include "platform/ims.h"
#include "sound_kit.h"
#include "test_songs.h"

namespace {

constexpr int kRate = 44100;
constexpr int kRows = 16;
constexpr int kTicksPerRow = 6;
constexpr int kFramesPerTick = kRate * 5 / 2 / 125;  // 2.5 s / BPM: 882 frames
constexpr int kFramesPerRow = kFramesPerTick * kTicksPerRow;

// A note struck on rows 0, 4, 8 and 12, silenced two rows later: each row that strikes
// begins after a gap of silence, so its start can be found in the output.
std::vector<uint8_t> StrikeSong() {
  XmSong song = RowSong(1, kRows, kTicksPerRow, 125);
  XmPattern& p = song.patterns[0];
  for (int row = 0; row < kRows; row += 4) {
    p.At(row, 0) = XmCell{49, 1, 0, 0, 0};
    p.At(row + 2, 0).volume = 0x10;  // volume 0
  }
  return WriteXm(song);
}

std::vector<int16_t> RenderWithLibxmp(const std::vector<uint8_t>& xm, int frames) {
  xmp_context c = xmp_create_context();
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  if (xmp_load_module_from_memory(c, xm.data(), static_cast<long>(xm.size())) == 0 &&
      xmp_start_player(c, kRate, 0) == 0) {
    xmp_play_buffer(c, out.data(), frames * 4, 0);
    xmp_end_player(c);
    xmp_release_module(c);
  }
  xmp_free_context(c);
  return out;
}

void WriteWav(const std::string& path, const std::vector<int16_t>& stereo) {
  const uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * 2);
  uint8_t h[44] = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                   'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   2,   0};
  PutU32(h + 4, 36 + dataBytes);
  PutU32(h + 24, kRate);
  PutU32(h + 28, kRate * 4);
  PutU16(h + 32, 4);
  PutU16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, dataBytes);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(h), sizeof h);
  f.write(reinterpret_cast<const char*>(stereo.data()), static_cast<std::streamsize>(dataBytes));
}

// Frames where sound begins after at least a row's quarter of silence (left channel).
std::vector<int> Onsets(const std::vector<int16_t>& stereo) {
  std::vector<int> onsets;
  int quiet = kFramesPerRow;
  for (size_t i = 0; i < stereo.size() / 2; ++i) {
    if (std::abs(stereo[i * 2]) < 64) {
      ++quiet;
      continue;
    }
    if (quiet >= kFramesPerRow / 4) onsets.push_back(static_cast<int>(i));
    quiet = 0;
  }
  return onsets;
}

std::string OutputPath(const char* name) {
  const std::filesystem::path dir = std::filesystem::path(VKMAG_BINARY_DIR) / "test-output";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

using RenderTimingTest = SoundKitTest;
class SdlDeviceTest : public SoundKitTest {
 protected:
  SdlAudioOutputs outputs;  // the desktop's outputs, kept until the kit is closed
};

TEST_F(RenderTimingTest, SilentDevicePositionMatchesTheRenderedSongWithinOneTick) {
  const std::vector<uint8_t> xm = StrikeSong();
  ASSERT_FALSE(xm.empty());
  // One pass of the pattern and the first row of the next.
  const int frames = (kRows + 1) * kFramesPerRow;
  const std::vector<int16_t> render = RenderWithLibxmp(xm, frames);
  WriteWav(OutputPath("sound-strikes.wav"), render);
  const std::vector<int> onsets = Onsets(render);
  ASSERT_EQ(onsets.size(), 5u);

  StartKit();
  Play(xm);

  for (size_t k = 0; k < onsets.size(); ++k) {
    const int row = static_cast<int>(k) * 4;
    // The computed figure: row r starts r x 6 ticks x 882 frames into the song.
    EXPECT_LE(std::abs(onsets[k] - row * kFramesPerRow), kFramesPerTick) << "strike on row " << row;
    // The silent device at the moment of the rendered strike.
    const uint32_t ms =
        static_cast<uint32_t>((static_cast<int64_t>(onsets[k]) * 1000 + kRate - 1) / kRate);
    pc.AdvanceClock(ms - pc.Milliseconds());
    const uint32_t p = ImsGetPosition();
    const int heardTick = (PosOrder(p) * kRows + PosRow(p)) * kTicksPerRow + PosTick(p);
    const int renderedTick = onsets[k] / kFramesPerTick;
    // After the pattern the song starts again at its order 0.
    const int expectedTick = row < kRows ? renderedTick : renderedTick - kRows * kTicksPerRow;
    EXPECT_LE(std::abs(heardTick - expectedTick), 1)
        << "strike on row " << row << " at " << ms << " ms";
  }
}

// SDL's disk driver writes what the device plays to a file, at the pace of real output.
TEST_F(SdlDeviceTest, DiskDriverReceivesAudibleOutputAndThePositionMoves) {
  const std::string raw = OutputPath("sound-sdl-disk.raw");
  std::remove(raw.c_str());
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);

  ImsOptions options;
  options.outputs = &outputs;
  StartKit(options);
  if (ImsIsSilent()) GTEST_SKIP() << "SDL has no disk audio driver here";
  Play(RowSongBytes(2, 8, 6, 125));
  // Wait for row 3 (about 360 ms of output), or give up after a generous while.
  uint32_t p = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (PosRow(p) < 3 && PosOrder(p) == 0 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    p = ImsGetPosition();
  }
  EXPECT_GE(PosRow(p), 3);
  ImsFreeModule(module);
  ImsClose();
  if (before) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }

  std::ifstream f(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 4u * 2048);
  double sum = 0;
  const size_t samples = bytes.size() / 2;
  for (size_t i = 0; i < samples; ++i) {
    const double v =
        static_cast<int16_t>(GetU16(reinterpret_cast<const uint8_t*>(bytes.data()) + i * 2));
    sum += v * v;
  }
  EXPECT_GT(std::sqrt(sum / static_cast<double>(samples)), 500.0);
}

}  // namespace
