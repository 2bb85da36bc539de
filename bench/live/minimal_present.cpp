// The yardstick for the reader's live figures: the least a plain SDL2 program does to show
// the lens's change on a 640x480 RGB565 frame at 60 passes a second (bench/live/peer_pass.h:
// only the changed rectangles converted into the window's own surface and pushed), while a
// bare libxmp player plays a song through SDL audio, as the reader does. With --still it
// converts and pushes once and then only keeps the pace and takes the events: the floor for
// a frame that does not change.
//
//   vkmag_minimal_present [--scale N] [--still] [--seconds S] [--song FILE.xm]
#include <SDL.h>
#include <xmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "peer_pass.h"

namespace {

void MixSong(void* context, Uint8* stream, int bytes) {
  if (xmp_play_buffer(static_cast<xmp_context>(context), stream, bytes, 0) != 0) {
    std::memset(stream, 0, static_cast<size_t>(bytes));
  }
}

// The song at 44.1 kHz, 16-bit stereo, as the reader's default output; null when there is
// none to play.
xmp_context StartSong(const char* path, SDL_AudioDeviceID* device) {
  if (!path) return nullptr;
  xmp_context context = xmp_create_context();
  if (xmp_load_module(context, path) != 0 || xmp_start_player(context, 44100, 0) != 0) {
    std::fprintf(stderr, "minimal: cannot play %s\n", path);
    xmp_free_context(context);
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = MixSong;
  want.userdata = context;
  *device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (*device == 0) {
    std::fprintf(stderr, "minimal: %s\n", SDL_GetError());
  } else {
    SDL_PauseAudioDevice(*device, 0);
  }
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 1;
  bool still = false;
  double seconds = 0;
  const char* song = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--still") == 0) {
      still = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--song") == 0 && i + 1 < argc) {
      song = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--scale N] [--still] [--seconds S] [--song FILE.xm]\n",
                   argv[0]);
      return 2;
    }
  }
  if (scale < 1) scale = 1;
  // The window's own framebuffer, as the reader uses: no GL texture behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "minimal: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        PeerPass::kW * scale, PeerPass::kH * scale, 0);
  PeerPass peer;
  if (!window || !peer.Open(window, scale)) {
    std::fprintf(stderr, "minimal: %s\n", SDL_GetError());
    return 1;
  }
  SDL_AudioDeviceID device = 0;
  xmp_context context = StartSong(song, &device);

  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1000000000LL / 60);
  const auto start = Clock::now();
  auto next = start;
  bool running = true;
  for (long pass = 1; running; ++pass) {
    if (!still && !peer.Step(pass)) break;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
    }
    next += period;
    auto now = Clock::now();
    if (now > next + period) next = now;
    std::this_thread::sleep_until(next);
    if (seconds > 0 && std::chrono::duration<double>(now - start).count() >= seconds) break;
  }
  if (device) SDL_CloseAudioDevice(device);
  if (context) {
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
