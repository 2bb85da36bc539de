// These need a display (an X server or Wayland); without one they are skipped.
#include "host/sdl_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/keys_only_input.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"

namespace {

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

std::vector<uint16_t> Pattern() {
  std::vector<uint16_t> s(640 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) s[y * 640 + x] = static_cast<uint16_t>((x * 97) ^ (y * 331));
  }
  return s;
}

class SdlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
  }
  // False when the test cannot go on (skipped for want of a display, or failed).
  bool Open(HostOptions options) {
    options.fps = 0;
    host_ = std::make_unique<SdlHost>(pc_, driver_, options);
    if (!host_->Ready()) {
      [this] { GTEST_SKIP() << host_->Error(); }();
      return false;
    }
    host_->VideoModeChanged(true, 640, 480);
    EXPECT_TRUE(host_->WindowOpen()) << host_->Error();
    for (int i = 0; i < 5; ++i) host_->Idle();  // let the window settle
    return host_->WindowOpen();
  }
  void Send(SDL_Event e) {
    SDL_PushEvent(&e);
    host_->Idle();
  }
  void Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(host_->Window());
    e.motion.x = x;
    e.motion.y = y;
    Send(e);
  }
  // Other tests' windows come and go under the X server's own pointer, so a Leave of it may
  // arrive with our motion and show the cursor again; a motion after the Leave must hide it.
  bool HiddenAfterMotion(int x, int y) {
    for (int i = 0; i < 5; ++i) {
      Motion(x, y);
      if (SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE) return true;
    }
    return false;
  }
  void Key(SDL_Keycode key, uint16_t mod, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(host_->Window());
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    Send(e);
  }

  Machine pc_;
  MouseDriver driver_{pc_};
  std::unique_ptr<SdlHost> host_;
};

TEST_F(SdlHostTest, WindowFollowsTheVideoMode) {
  HostOptions options;
  options.scale = 1;
  options.title = "A magazine";
  if (!Open(options)) return;
  EXPECT_STREQ(SDL_GetWindowTitle(host_->Window()), "A magazine");
  int w = 0, h = 0;
  SDL_GetWindowSize(host_->Window(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_TRUE(SDL_GetWindowFlags(host_->Window()) & SDL_WINDOW_RESIZABLE);
  host_->VideoModeChanged(false, 80, 25);
  EXPECT_FALSE(host_->WindowOpen());
}

TEST_F(SdlHostTest, PointerMapsIntoTheScreenAndHidesOverIt) {
  HostOptions options;
  options.scale = 2;
  if (!Open(options)) return;
  EXPECT_TRUE(HiddenAfterMotion(641, 481));
  EXPECT_EQ(driver_.X(), 320);
  EXPECT_EQ(driver_.Y(), 240);
  Motion(1279, 959);
  EXPECT_EQ(driver_.X(), 639);
  EXPECT_EQ(driver_.Y(), 479);
}

TEST_F(SdlHostTest, PointerOverTheBarsIsClampedAndShown) {
  HostOptions options;
  options.scale = 2;
  options.scaling = ScaleMode::Integer;
  if (!Open(options)) return;
  SDL_SetWindowSize(host_->Window(), 1400, 1000);
  // A busy X server takes its time with the resize: wait for the host to see the new size.
  const PixelRect centred{60, 20, 1280, 960};
  int w = 0, h = 0;
  PixelRect r{};
  for (int i = 0; i < 200; ++i) {
    host_->Idle();
    SDL_GetWindowSize(host_->Window(), &w, &h);
    r = host_->PictureInDrawable();
    if (w == 1400 && h == 1000 && r == centred) break;
    SDL_Delay(10);
  }
  if (w != 1400 || h != 1000) GTEST_SKIP() << "the window manager kept its size";
  EXPECT_EQ(r, centred);
  Motion(60 + 200, 20 + 100);
  EXPECT_EQ(driver_.X(), 100);
  EXPECT_EQ(driver_.Y(), 50);
  Motion(10, 5);
  EXPECT_EQ(driver_.X(), 0);
  EXPECT_EQ(driver_.Y(), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(SdlHostTest, KeysAndHotkeys) {
  HostOptions options;
  options.scale = 1;
  if (!Open(options)) return;
  pc_.Keys().Clear();
  Key(SDLK_F1, 0);
  Key(SDLK_ESCAPE, 0);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = SDL_GetWindowID(host_->Window());
  text.text.text[0] = 'x';
  Send(text);
  ASSERT_EQ(pc_.Keys().KeysWaiting(), 3);
  EXPECT_EQ(pc_.Keys().ReadByte(), 0);
  EXPECT_EQ(pc_.Keys().ReadByte(), 59);
  EXPECT_EQ(pc_.Keys().ReadByte(), 27);
  EXPECT_EQ(pc_.Keys().ReadByte(), 'x');

  Key(SDLK_RETURN, KMOD_LALT);
  EXPECT_TRUE(host_->Fullscreen());
  Key(SDLK_RETURN, KMOD_LALT, true);  // held: no toggling back and forth
  EXPECT_TRUE(host_->Fullscreen());
  Key(SDLK_RETURN, KMOD_RALT);
  EXPECT_FALSE(host_->Fullscreen());
  EXPECT_FALSE(pc_.Keys().KeyWaiting());
  // The text input an Alt press brings is swallowed with it.
  Key(SDLK_s, KMOD_LALT, true);
  text.text.text[0] = 's';
  Send(text);
  EXPECT_FALSE(pc_.Keys().KeyWaiting());

  EXPECT_FALSE(host_->CloseRequested());
  Key(SDLK_q, KMOD_LCTRL);
  EXPECT_TRUE(host_->CloseRequested());
  EXPECT_TRUE(pc_.CloseRequested());
}

TEST_F(SdlHostTest, CloseButtonEndsTheRun) {
  HostOptions options;
  options.scale = 1;
  if (!Open(options)) return;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(host_->Window());
  Send(e);
  EXPECT_TRUE(host_->CloseRequested());
}

TEST_F(SdlHostTest, AltSSavesTheLastFrame) {
  // Of this process alone: other checkouts may run the same test at the same time.
  auto dir = std::filesystem::temp_directory_path() /
             ("vkmag_sdl_shots_" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("VKMAG_SHOT_DIR", dir.c_str(), 1);
  HostOptions options;
  options.scale = 1;
  if (!Open(options)) return;
  auto screen = Pattern();
  host_->Present(screen.data(), 640, 480, 640);
  Key(SDLK_s, KMOD_LALT);
  Key(SDLK_s, KMOD_LALT);
  unsetenv("VKMAG_SHOT_DIR");
  EXPECT_TRUE(std::filesystem::exists(dir / "vkmag-001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "vkmag-002.png"));
  EXPECT_GT(std::filesystem::file_size(dir / "vkmag-001.png"), 1000u);
  std::filesystem::remove_all(dir);
}

// Reads back what the software path drew into the window's surface, as XRGB.
std::vector<uint32_t> SurfacePixels(SDL_Window* window, int* w, int* h) {
  std::vector<uint32_t> out;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return out;
  *w = surface->w;
  *h = surface->h;
  out.resize(static_cast<size_t>(surface->w) * surface->h);
  SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                    surface->pitch, SDL_PIXELFORMAT_ARGB8888, out.data(), surface->w * 4);
  for (uint32_t& p : out) p &= 0xFFFFFFu;
  return out;
}

// Drawn in software the picture goes straight into the window's surface, and no renderer
// is made for the window at all.
TEST_F(SdlHostTest, SoftwareDrawingShowsTheExactPicture) {
  setenv("SDL_RENDER_DRIVER", "software", 1);
  HostOptions options;
  options.scale = 2;
  options.scaling = ScaleMode::Integer;
  bool opened = Open(options);
  unsetenv("SDL_RENDER_DRIVER");
  if (!opened) return;
  ASSERT_TRUE(host_->SoftwareRendering());
  EXPECT_EQ(SDL_GetRenderer(host_->Window()), nullptr);
  auto screen = Pattern();
  host_->Present(screen.data(), 640, 480, 640);
  int w = 0, h = 0;
  std::vector<uint32_t> shown = SurfacePixels(host_->Window(), &w, &h);
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 960);
  for (int y = 0; y < 960; y += 3) {
    for (int x = 0; x < 1280; x += 3) {
      uint16_t p = screen[(y / 2) * 640 + x / 2];
      uint32_t cr = p >> 11, cg = (p >> 5) & 63, cb = p & 31;
      uint32_t want = (((cr << 3) | (cr >> 2)) << 16) | (((cg << 2) | (cg >> 4)) << 8) |
                      ((cb << 3) | (cb >> 2));
      ASSERT_EQ(shown[y * 1280 + x], want) << x << "," << y;
    }
  }
}

// Random changes drawn through the changed-rectangle path leave the window's surface exactly
// as drawing each frame whole does, at every scale and scaling mode and at sizes that are no
// whole multiple (where the smooth filter reaches past the change); with the changed tiles
// of each row told as well, sparse changes (a shimmer on alternate rows, as the lens makes)
// are drawn only where they are and still leave the same picture.
TEST_F(SdlHostTest, ChangedRectanglesDrawWhatTheWholeFrameDraws) {
  struct Case {
    const char* name;
    ScaleMode scaling;
    int w, h;
    bool tiles;
  };
  const Case cases[] = {
      {"sharp x1", ScaleMode::Sharp, 640, 480, false},
      {"sharp x2", ScaleMode::Sharp, 1280, 960, false},
      {"sharp x3", ScaleMode::Sharp, 1920, 1440, false},
      {"sharp 1000x700", ScaleMode::Sharp, 1000, 700, false},
      {"sharp 1600x1000", ScaleMode::Sharp, 1600, 1000, false},
      {"integer x1", ScaleMode::Integer, 640, 480, false},
      {"integer x2", ScaleMode::Integer, 1280, 960, false},
      {"integer x3", ScaleMode::Integer, 1920, 1440, false},
      {"integer 1400x1000", ScaleMode::Integer, 1400, 1000, false},
      {"nearest x2", ScaleMode::Nearest, 1280, 960, false},
      {"nearest 1001x777", ScaleMode::Nearest, 1001, 777, false},
      {"tiles, sharp x1", ScaleMode::Sharp, 640, 480, true},
      {"tiles, sharp x2", ScaleMode::Sharp, 1280, 960, true},
      {"tiles, sharp x3", ScaleMode::Sharp, 1920, 1440, true},
      {"tiles, sharp 1920x1080", ScaleMode::Sharp, 1920, 1080, true},
      {"tiles, sharp 1000x700", ScaleMode::Sharp, 1000, 700, true},
      {"tiles, integer x2", ScaleMode::Integer, 1280, 960, true},
      {"tiles, integer x3", ScaleMode::Integer, 1920, 1440, true},
      {"tiles, integer 1400x1000", ScaleMode::Integer, 1400, 1000, true},
      {"tiles, nearest 1001x777", ScaleMode::Nearest, 1001, 777, true},
  };
  constexpr int kTile = 16;
  setenv("SDL_RENDER_DRIVER", "software", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostOptions options;
    options.scale = 1;
    options.scaling = c.scaling;
    bool opened = Open(options);
    if (!opened) break;
    SDL_SetWindowSize(host_->Window(), c.w, c.h);
    for (int i = 0; i < 20; ++i) host_->Idle();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(host_->Window(), &ww, &wh);
    if (ww != c.w || wh != c.h) {
      ADD_FAILURE() << "the window is " << ww << "x" << wh;
      continue;
    }
    auto screen = Pattern();
    FrameChanges opening;  // whole, as a new mode's first frame is
    host_->PresentChanges(screen.data(), 640, 480, 640, opening);
    int wholeDraws = host_->WholeDraws();
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    std::vector<uint64_t> rowTiles(480);
    for (int frame = 0; frame < 40; ++frame) {
      FrameChanges changes;
      changes.whole = false;
      changes.count = 1 + next(4);
      std::fill(rowTiles.begin(), rowTiles.end(), 0);
      for (int i = 0; i < changes.count; ++i) {
        int x = next(640), y = next(480);
        int rw = 1 + next(std::min(160, 640 - x)), rh = 1 + next(std::min(120, 480 - y));
        const int parity = next(2);
        for (int yy = y; yy < y + rh; ++yy) {
          for (int xx = x; xx < x + rw; ++xx) {
            if (c.tiles && (yy % 2 != parity || next(6) != 0)) continue;
            screen[yy * 640 + xx] = static_cast<uint16_t>(next(65536));
            rowTiles[yy] |= uint64_t{1} << (xx / kTile);
          }
        }
        changes.rects[i] = {x, y, rw, rh};
      }
      if (c.tiles) {
        changes.rowTiles = rowTiles.data();
        changes.tileWidth = kTile;
      }
      host_->PresentChanges(screen.data(), 640, 480, 640, changes);
    }
    EXPECT_EQ(host_->WholeDraws(), wholeDraws);
    int w = 0, h = 0;
    std::vector<uint32_t> byRegions = SurfacePixels(host_->Window(), &w, &h);
    // The same frame drawn whole, as an uncovered window is.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    e.window.windowID = SDL_GetWindowID(host_->Window());
    SDL_PushEvent(&e);
    host_->Idle();
    FrameChanges none;
    none.whole = false;
    host_->PresentChanges(screen.data(), 640, 480, 640, none);
    std::vector<uint32_t> whole = SurfacePixels(host_->Window(), &w, &h);
    ASSERT_EQ(byRegions.size(), whole.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
      if (byRegions[i] != whole[i] && differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0u) << "first at " << first % w << "," << first / w;
    host_.reset();
  }
  unsetenv("SDL_RENDER_DRIVER");
}

TEST(SdlHostScaleTest, AskedScaleIsCutToWhatTheDisplayHolds) {
  struct Row {
    int asked, usableW, usableH, expected;
  };
  const Row rows[] = {
      {0, 1920, 1080, 2}, {0, 3840, 2160, 4},  {0, 800, 600, 1},
      {0, 600, 400, 1},   {16, 1920, 1080, 2}, {3, 1920, 1080, 2},
      {2, 1920, 1080, 2}, {1, 3840, 2160, 1},  {5, 600, 400, 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(SdlHost::FittingScale(r.asked, r.usableW, r.usableH), r.expected)
        << r.asked << " on " << r.usableW << "x" << r.usableH;
}

// The input method is for keys only while video starts: whatever each variable was before
// (a user's own compose file or locale, or nothing) is what a program started later sees.
TEST(KeysOnlyInputTest, TheEnvironmentIsPutBackAsItWas) {
  struct Variable {
    const char* name;
    const char* inside;
  };
  const Variable variables[] = {{"XCOMPOSEFILE", "/dev/null"}, {"LC_ALL", "C"}};
  const char* const before[] = {nullptr, "/home/someone/.XCompose", "", "de_DE.UTF-8"};
  // The test's own environment, for the tests after it.
  std::vector<std::optional<std::string>> own;
  for (const Variable& v : variables)
    own.push_back(std::getenv(v.name) ? std::optional<std::string>(std::getenv(v.name))
                                      : std::nullopt);
  for (const char* value : before) {
    SCOPED_TRACE(value ? std::string("\"") + value + "\"" : "unset");
    for (const Variable& v : variables) {
      if (value) {
        setenv(v.name, value, 1);
      } else {
        unsetenv(v.name);
      }
    }
    {
      KeysOnlyInputMethod keysOnly;
      for (const Variable& v : variables) {
        ASSERT_NE(std::getenv(v.name), nullptr) << v.name;
        EXPECT_STREQ(std::getenv(v.name), v.inside) << v.name;
      }
    }
    for (const Variable& v : variables) {
      const char* after = std::getenv(v.name);
      if (value) {
        ASSERT_NE(after, nullptr) << v.name;
        EXPECT_STREQ(after, value) << v.name;
      } else {
        EXPECT_EQ(after, nullptr) << v.name;
      }
    }
  }
  for (size_t i = 0; i < own.size(); ++i) {
    if (own[i]) {
      setenv(variables[i].name, own[i]->c_str(), 1);
    } else {
      unsetenv(variables[i].name);
    }
  }
}

}  // namespace
