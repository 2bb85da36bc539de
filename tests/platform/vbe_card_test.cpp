// The virtual VBE card as a real-mode program sees it through int 10h.
#include "platform/vbe_card.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host_link.h"
#include "platform/machine.h"

namespace {

class Host : public HostLink {
 public:
  void VideoModeChanged(bool graphics, int width, int height) override {
    modes.push_back({graphics, width, height});
  }
  void Present(const uint16_t* pixels, int width, int height, int pitch_px) override {
    ++presents;
    first = pixels[0];
    lastWidth = width;
    lastHeight = height;
    lastPitch = pitch_px;
  }
  void Idle() override {}
  uint32_t Milliseconds() override { return 0; }
  bool CloseRequested() const override { return false; }
  struct Mode {
    bool graphics;
    int width, height;
  };
  std::vector<Mode> modes;
  int presents = 0, lastWidth = 0, lastHeight = 0, lastPitch = 0;
  uint16_t first = 0;
};

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
  return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}

constexpr uint32_t kBuffer = 0x20000;  // 2000:0000, free conventional memory

RealModeRegs Call(Machine& pc, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  RealModeRegs r;
  r.set_ax(ax);
  r.set_bx(bx);
  r.set_cx(cx);
  r.set_dx(dx);
  r.es = kBuffer >> 4;
  r.set_di(0);
  EXPECT_TRUE(pc.DpmiSimulateRealModeInterrupt(0x10, r));
  return r;
}

TEST(VbeCard, ControllerInfoListsTheModesInRom) {
  Machine pc;
  VbeCard card(pc);
  std::memcpy(pc.Conventional() + kBuffer, "VBE2", 4);
  EXPECT_EQ(Call(pc, 0x4F00).ax(), 0x004F);
  const uint8_t* block = pc.Conventional() + kBuffer;
  EXPECT_EQ(std::memcmp(block, "VESA", 4), 0);
  EXPECT_EQ(Get16(block + 4), 0x0200);
  EXPECT_EQ(Get16(block + 18), 32);  // 2 MiB in 64 KiB units
  uint32_t list = Get16(block + 16) * 16u + Get16(block + 14);
  EXPECT_GE(list, 0xC0000u);
  std::vector<uint16_t> modes;
  for (uint32_t a = list; Get16(pc.Conventional() + a) != 0xFFFF; a += 2) {
    modes.push_back(Get16(pc.Conventional() + a));
  }
  EXPECT_EQ(modes, (std::vector<uint16_t>{0x101, 0x110, 0x111, 0x112}));
}

TEST(VbeCard, AbsentExtensionLeavesTheCallsUntouched) {
  Machine pc;
  VbeSettings s;
  s.present = false;
  VbeCard card(pc, s);
  EXPECT_EQ(Call(pc, 0x4F00).ax(), 0x4F00);
  EXPECT_EQ(Call(pc, 0x4F03).ax(), 0x4F03);
}

TEST(VbeCard, ModeInfoCarriesTheSettings) {
  Machine pc;
  VbeSettings s;
  VbeModeSettings& m = s.modes[2];
  m.bytesPerScanLine = 2048;
  m.granularityKb = 4;
  m.winBAttributes = 0x03;
  m.segmentB = 0xB000;
  VbeCard card(pc, s);
  EXPECT_EQ(Call(pc, 0x4F01, 0, 0x111).ax(), 0x004F);
  const uint8_t* b = pc.Conventional() + kBuffer;
  EXPECT_EQ(Get16(b + 0), 0x009B);
  EXPECT_EQ(b[2], 0x07);
  EXPECT_EQ(b[3], 0x03);
  EXPECT_EQ(Get16(b + 4), 4);
  EXPECT_EQ(Get16(b + 6), 64);
  EXPECT_EQ(Get16(b + 8), 0xA000);
  EXPECT_EQ(Get16(b + 10), 0xB000);
  EXPECT_EQ(Get16(b + 16), 2048);
  EXPECT_EQ(Get16(b + 18), 640);
  EXPECT_EQ(Get16(b + 20), 480);
  EXPECT_EQ(b[25], 16);
  EXPECT_EQ(b[27], 6);
  EXPECT_EQ(Get32(b + 40), 0xE0000000u);
  EXPECT_EQ(Call(pc, 0x4F01, 0, 0x105).ax(), 0x014F);
}

TEST(VbeCard, SettingModesOpensAndClosesTheWindow) {
  Host host;
  Machine pc(&host);
  VbeCard card(pc);
  EXPECT_EQ(card.CurrentMode(), 3);
  card.VideoMemory()[10] = 0x77;
  EXPECT_EQ(Call(pc, 0x4F02, 0xC111).ax(), 0x004F);  // keep memory
  EXPECT_EQ(card.VideoMemory()[10], 0x77);
  EXPECT_EQ(Call(pc, 0x4F03).bx(), 0x111);
  EXPECT_EQ(Call(pc, 0x4F02, 0x4111).ax(), 0x004F);  // cleared
  EXPECT_EQ(card.VideoMemory()[10], 0);
  EXPECT_EQ(Call(pc, 0x4F02, 0x0003).ax(), 0x004F);
  EXPECT_FALSE(card.InGraphicsMode());
  ASSERT_EQ(host.modes.size(), 3u);
  EXPECT_TRUE(host.modes[0].graphics);
  EXPECT_EQ(host.modes[0].width, 640);
  EXPECT_EQ(host.modes[0].height, 480);
  EXPECT_FALSE(host.modes[2].graphics);
  EXPECT_EQ(card.SetModeRequests(), (std::vector<uint16_t>{0xC111, 0x4111, 0x0003}));
}

// Memory the card has not seen written is left untouched by a mode set (it is zeros
// already); once a copy, a banked window or a pointer handed out has written it, a mode set
// clears it again.
TEST(VbeCard, ModeSetsClearWhatWasWritten) {
  struct Way {
    const char* name;
    void (*write)(Machine& pc, uint32_t lfb);
  };
  const Way ways[] = {
      {"copy",
       [](Machine& pc, uint32_t lfb) {
         const uint8_t bytes[2] = {0x12, 0x34};
         ASSERT_TRUE(pc.CopyToLinear(lfb + 700000, bytes, 2));
       }},
      {"banked window",
       [](Machine& pc, uint32_t) {
         pc.Conventional()[0xA0000 + 5] = 0x56;
         Call(pc, 0x4F05, 0, 0, 1);  // leaving bank 0 writes its byte 5 through
       }},
      {"pointer", [](Machine& pc, uint32_t lfb) { pc.Linear(lfb, 1024 * 1024)[700000] = 0x78; }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Machine pc;
    VbeCard card(pc);
    const VbeCard& seen = card;
    ASSERT_EQ(Call(pc, 0x4F02, 0x4111).ax(), 0x004F);
    uint32_t lfb = 0;
    ASSERT_TRUE(pc.DpmiMapPhysical(card.Settings().lfbPhysical, 1024 * 1024, &lfb));
    way.write(pc, lfb);
    auto written = [&] { return seen.VideoMemory()[700000] != 0 || seen.VideoMemory()[5] != 0; };
    EXPECT_TRUE(written());
    ASSERT_EQ(Call(pc, 0x4F02, 0xC111).ax(), 0x004F);  // keep memory
    EXPECT_TRUE(written());
    ASSERT_EQ(Call(pc, 0x4F02, 0x4111).ax(), 0x004F);
    EXPECT_FALSE(written());
  }
}

TEST(VbeCard, RefusedSetsChangeNothing) {
  Machine pc;
  VbeSettings s = VbeSettings::Banked();
  s.modes[0].refuseSet = true;
  VbeCard card(pc, s);
  EXPECT_EQ(Call(pc, 0x4F02, 0x0101).ax(), 0x014F);  // refused by setting
  EXPECT_EQ(Call(pc, 0x4F02, 0x4111).ax(), 0x014F);  // no linear frame buffer
  EXPECT_EQ(Call(pc, 0x4F02, 0x0155).ax(), 0x014F);  // unknown mode
  EXPECT_EQ(card.CurrentMode(), 3);
  EXPECT_EQ(Call(pc, 0x4F02, 0x0111).ax(), 0x004F);
}

TEST(VbeCard, CurrentModeCanFail) {
  Machine pc;
  VbeSettings s;
  s.currentModeFails = true;
  VbeCard card(pc, s);
  EXPECT_EQ(Call(pc, 0x4F03).ax(), 0x014F);
}

TEST(VbeCard, LinearFrameBufferIsTheVideoMemory) {
  Host host;
  Machine pc(&host);
  VbeCard card(pc);
  ASSERT_EQ(Call(pc, 0x4F02, 0x4111).ax(), 0x004F);
  uint32_t linear = 0;
  ASSERT_TRUE(pc.DpmiMapPhysical(0xE0000000u, 614400, &linear));
  uint8_t* lfb = pc.Linear(linear, 614400);
  ASSERT_NE(lfb, nullptr);
  lfb[0] = 0x34;
  lfb[1] = 0x12;
  EXPECT_EQ(card.VideoMemory()[0], 0x34);
  pc.Retrace();
  EXPECT_EQ(card.FramesShown(), 1);
  EXPECT_EQ(host.presents, 1);
  EXPECT_EQ(host.first, 0x1234);
  EXPECT_EQ(host.lastPitch, 640);
  EXPECT_FALSE(pc.DpmiMapPhysical(0xE0000000u, (2u << 20) + 1, &linear));  // past the memory
}

TEST(VbeCard, BankedWindowReachesVideoMemoryOnSwitchAndRetrace) {
  Host host;
  Machine pc(&host);
  VbeSettings s = VbeSettings::Banked();
  s.modes[2].granularityKb = 4;
  s.modes[2].bytesPerScanLine = 2048;
  VbeCard card(pc, s);
  ASSERT_EQ(Call(pc, 0x4F02, 0x0111).ax(), 0x004F);
  uint8_t* window = pc.Conventional() + 0xA0000;
  window[0] = 0xAA;
  EXPECT_EQ(Call(pc, 0x4F05, 0x0000, 0, 16).ax(), 0x004F);  // bank at 64 KiB
  EXPECT_EQ(card.VideoMemory()[0], 0xAA);
  EXPECT_EQ(window[0], 0);  // the new bank's contents
  window[1] = 0xBB;
  EXPECT_EQ(Call(pc, 0x4F05, 0x0100).dx(), 16);  // get position
  pc.Retrace();
  EXPECT_EQ(card.VideoMemory()[65536 + 1], 0xBB);
  EXPECT_EQ(host.lastPitch, 1024);
  EXPECT_EQ(Call(pc, 0x4F05, 0x0000, 0, 0).ax(), 0x004F);
  EXPECT_EQ(window[0], 0xAA);                              // back again
  EXPECT_EQ(Call(pc, 0x4F05, 0x0001, 0, 0).ax(), 0x014F);  // window B does not exist
  EXPECT_EQ(card.WindowPositions(), (std::vector<uint16_t>{16, 0}));
}

TEST(VbeCard, RetraceInTextModeShowsNothing) {
  Host host;
  Machine pc(&host);
  VbeCard card(pc);
  pc.Retrace();
  EXPECT_EQ(card.FramesShown(), 0);
  EXPECT_EQ(host.presents, 0);
}

// A host that takes only what changed: it keeps its own picture and paints the rectangles
// it is handed, and within them only the marked tiles when there are marks, so a change the
// card fails to report shows up as a wrong picture.
class ChangesHost : public Host {
 public:
  bool WantsChanges() const override { return true; }
  void PresentChanges(const uint16_t* pixels, int width, int height, int pitch_px,
                      const FrameChanges& changes) override {
    ++presents;
    last = changes;
    lastPixels = pixels;
    picture.resize(static_cast<size_t>(width) * height);
    auto marked = [&](int x, int y) {
      return !changes.rowTiles || (changes.rowTiles[y] >> (x / changes.tileWidth) & 1);
    };
    std::vector<bool> inRect(picture.size());
    for (int i = 0; i < changes.count; ++i) {
      const FrameChanges::Rect& r = changes.rects[i];
      ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= width &&
                  r.y + r.h <= height);
      area += static_cast<int64_t>(r.w) * r.h;
      for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
          inRect[y * width + x] = true;
          if (!marked(x, y)) continue;
          picture[y * width + x] = pixels[y * pitch_px + x];
          ++painted;
        }
      }
    }
    if (!changes.rowTiles) return;
    ASSERT_GT(changes.tileWidth, 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_TRUE(!marked(x, y) || inRect[y * width + x])
            << "a marked tile outside at " << x << "," << y;
      }
    }
  }
  FrameChanges last;
  const uint16_t* lastPixels = nullptr;
  std::vector<uint16_t> picture;
  int64_t area = 0, painted = 0;
};

TEST(VbeCard, HandsOnlyTheChangedPartsToAHostThatAsks) {
  ChangesHost host;
  Machine pc(&host);
  VbeCard card(pc);
  ASSERT_EQ(Call(pc, 0x4F02, 0x4111).ax(), 0x004F);
  uint16_t* vm = reinterpret_cast<uint16_t*>(card.VideoMemory());
  auto matches = [&] {
    for (int i = 0; i < 640 * 480; ++i) {
      if (host.picture[i] != vm[i]) return false;
    }
    return true;
  };
  for (int i = 0; i < 640 * 480; ++i) vm[i] = static_cast<uint16_t>(i * 7);
  pc.Retrace();
  EXPECT_TRUE(host.last.whole);
  EXPECT_TRUE(matches());

  pc.Retrace();
  EXPECT_TRUE(host.last.Unchanged());

  // A lens-sized change and a pointer far from it: two small rectangles, not a band.
  for (int y = 100; y < 200; ++y) {
    for (int x = 300; x < 400; ++x) vm[y * 640 + x] ^= 0x5555;
  }
  for (int y = 400; y < 420; ++y) {
    for (int x = 10; x < 30; ++x) vm[y * 640 + x] = 0xFFFF;
  }
  host.area = 0;
  pc.Retrace();
  EXPECT_FALSE(host.last.whole);
  EXPECT_EQ(host.last.count, 2);
  EXPECT_LT(host.area, 2 * (100 * 100 + 20 * 20));
  EXPECT_TRUE(matches());

  // Scattered pixels everywhere, more places than there are rectangles: still all shown.
  uint32_t seed = 1;
  for (int i = 0; i < 500; ++i) {
    seed = seed * 1103515245u + 12345u;
    vm[(seed >> 8) % (640 * 480)] += 1;
  }
  pc.Retrace();
  EXPECT_TRUE(matches());

  // A new mode starts from a whole frame again.
  ASSERT_EQ(Call(pc, 0x4F02, 0xC111).ax(), 0x004F);
  pc.Retrace();
  EXPECT_TRUE(host.last.whole);
}

// Frames copied in through the machine are compared as they are written: an unchanged copy
// reports nothing, a changed one its rectangles and, within them, the tiles of each row
// that differ. Copies in odd pieces, a pitch wider than the screen, a change undone before
// the retrace and a pointer handed out (after which every frame is compared) all still show
// the exact frame.
TEST(VbeCard, CopiedFramesAreComparedAsTheyAreWritten) {
  struct Case {
    const char* name;
    uint16_t pitchBytes;
    uint32_t piece;  // bytes a copy, 0 for the whole frame at once
  };
  const Case cases[] = {
      {"whole frames", 1280, 0},
      {"odd pieces", 1280, 4099},
      {"wide pitch", 1408, 0},
      {"wide pitch, odd pieces", 1408, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangesHost host;
    Machine pc(&host);
    VbeSettings settings;
    for (VbeModeSettings& m : settings.modes) {
      if (m.number == 0x111) m.bytesPerScanLine = c.pitchBytes;
    }
    VbeCard card(pc, settings);
    ASSERT_EQ(Call(pc, 0x4F02, 0x4111).ax(), 0x004F);
    const uint32_t frameBytes = static_cast<uint32_t>(c.pitchBytes) * 480;
    uint32_t linear = 0;
    ASSERT_TRUE(pc.DpmiMapPhysical(settings.lfbPhysical, frameBytes, &linear));
    const int pitchPx = c.pitchBytes / 2;
    std::vector<uint16_t> frame(static_cast<size_t>(pitchPx) * 480);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i * 7);
    auto copy = [&] {
      const uint8_t* from = reinterpret_cast<const uint8_t*>(frame.data());
      const uint32_t piece = c.piece ? c.piece : frameBytes;
      for (uint32_t at = 0; at < frameBytes; at += piece) {
        ASSERT_TRUE(pc.CopyToLinear(linear + at, from + at, std::min(piece, frameBytes - at)));
      }
    };
    const VbeCard& seen = card;
    auto matches = [&] {
      if (std::memcmp(seen.VideoMemory(), frame.data(), frameBytes) != 0) return false;
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
          if (host.picture[y * 640 + x] != frame[y * pitchPx + x]) return false;
        }
      }
      return true;
    };
    copy();
    pc.Retrace();
    EXPECT_TRUE(host.last.whole);
    EXPECT_TRUE(matches());

    copy();
    pc.Retrace();
    EXPECT_TRUE(host.last.Unchanged());

    // A shimmer over a band, every other pixel of every other row, and one pixel far off:
    // the rows between are not marked, so less is painted than the rectangles hold.
    for (int y = 100; y < 180; y += 2) {
      for (int x = 0; x < 640; x += 2) frame[y * pitchPx + x] ^= 0x0821;
    }
    frame[400 * pitchPx + 20] ^= 1;
    frame[5 * pitchPx + 639] ^= 1;  // the padding past the screen is copied, never shown
    if (pitchPx > 640) frame[7 * pitchPx + 660] ^= 1;
    host.area = host.painted = 0;
    copy();
    pc.Retrace();
    EXPECT_FALSE(host.last.whole);
    ASSERT_NE(host.last.rowTiles, nullptr);
    EXPECT_LE(host.last.count, 3);
    EXPECT_LT(host.painted, host.area * 3 / 4);
    EXPECT_TRUE(matches());

    // Changed and changed back before the retrace: nothing is lost either way.
    frame[200 * pitchPx + 300] ^= 0xFFFF;
    copy();
    frame[200 * pitchPx + 300] ^= 0xFFFF;
    frame[201 * pitchPx + 301] ^= 0xFFFF;
    copy();
    pc.Retrace();
    EXPECT_TRUE(matches());

    uint32_t seed = 1;
    for (int i = 0; i < 500; ++i) {
      seed = seed * 1103515245u + 12345u;
      frame[(seed >> 8) % (pitchPx * 480)] += 1;
    }
    copy();
    pc.Retrace();
    EXPECT_TRUE(matches());

    EXPECT_EQ(card.FramesCompared(), 0);
    // Nothing wrote video memory unseen: the host is handed it, and no copy of it is kept.
    EXPECT_EQ(host.lastPixels, reinterpret_cast<const uint16_t*>(seen.VideoMemory()));

    // Written behind the card's back: found by comparing.
    uint16_t* vm = reinterpret_cast<uint16_t*>(pc.Linear(linear, frameBytes));
    ASSERT_NE(vm, nullptr);
    vm[300 * pitchPx + 10] ^= 0x1234;
    frame[300 * pitchPx + 10] ^= 0x1234;
    pc.Retrace();
    EXPECT_TRUE(matches());
    frame[301 * pitchPx + 11] ^= 0x4321;
    copy();
    pc.Retrace();
    EXPECT_TRUE(matches());
    EXPECT_EQ(card.FramesCompared(), 2);
    EXPECT_NE(host.lastPixels, reinterpret_cast<const uint16_t*>(seen.VideoMemory()));
  }
}

// A frame lent to the card is shown from where it stands: video memory is not written, and
// what the program copies from it again is reported as changed without a compare. Whatever
// else reads or writes that memory first takes the frame in, so the program, the host and
// video memory all see the same frame.
TEST(VbeCard, ALentFrameIsShownWhereItStandsUntilSomethingElseTouchesIt) {
  struct Case {
    const char* name;
    // What ends the lending, after the program changed its frame past what it copied again.
    void (*end)(Machine& pc, uint32_t linear, std::vector<uint16_t>& frame);
    bool frameKept;  // video memory then holds the lent frame (else it was cleared)
  };
  const Case cases[] = {
      {"a copy from elsewhere",
       [](Machine& pc, uint32_t linear, std::vector<uint16_t>& frame) {
         const uint16_t other[2] = {0xABCD, 0x1234};
         ASSERT_TRUE(pc.CopyToLinear(linear + 2 * 1000, other, 4));
         frame[1000] = 0xABCD;
         frame[1001] = 0x1234;
       },
       true},
      {"a pointer handed out",
       [](Machine& pc, uint32_t linear, std::vector<uint16_t>&) {
         ASSERT_NE(pc.Linear(linear, 614400), nullptr);
       },
       true},
      {"a window placed",
       [](Machine& pc, uint32_t, std::vector<uint16_t>&) {
         ASSERT_EQ(Call(pc, 0x4F05, 0, 0, 0).ax(), 0x004F);
       },
       true},
      {"a mode set keeping memory",
       [](Machine& pc, uint32_t, std::vector<uint16_t>&) {
         ASSERT_EQ(Call(pc, 0x4F02, 0xC111).ax(), 0x004F);
       },
       true},
      {"a text mode, then back keeping memory",
       [](Machine& pc, uint32_t, std::vector<uint16_t>&) {
         ASSERT_EQ(Call(pc, 0x4F02, 0x0003).ax(), 0x004F);
         ASSERT_EQ(Call(pc, 0x4F02, 0xC111).ax(), 0x004F);
       },
       true},
      {"a mode set clearing memory",
       [](Machine& pc, uint32_t, std::vector<uint16_t>& frame) {
         ASSERT_EQ(Call(pc, 0x4F02, 0x4111).ax(), 0x004F);
         std::fill(frame.begin(), frame.end(), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangesHost host;
    Machine pc(&host);
    VbeCard card(pc);
    const VbeCard& seen = card;
    ASSERT_EQ(Call(pc, 0x4F02, 0x4111).ax(), 0x004F);
    uint32_t linear = 0;
    ASSERT_TRUE(pc.DpmiMapPhysical(card.Settings().lfbPhysical, 614400, &linear));
    std::vector<uint16_t> frame(640 * 480);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i * 7);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frame.data());
    auto matches = [&] {
      return host.picture == frame && std::memcmp(host.lastPixels, frame.data(), 614400) == 0;
    };
    ASSERT_TRUE(pc.LendToLinear(linear, bytes, 614400));
    pc.Retrace();
    EXPECT_TRUE(host.last.whole);
    EXPECT_TRUE(card.ShowsLentFrame());
    EXPECT_EQ(host.lastPixels, frame.data());
    EXPECT_TRUE(matches());

    pc.Retrace();
    EXPECT_TRUE(host.last.Unchanged());

    // Two rows changed and copied again: only their tiles are news.
    for (int x = 100; x < 140; ++x) frame[50 * 640 + x] ^= 0x0821;
    frame[300 * 640 + 639] ^= 1;
    ASSERT_TRUE(pc.CopyToLinear(linear + 2 * (50 * 640 + 100), bytes + 2 * (50 * 640 + 100), 80));
    ASSERT_TRUE(pc.CopyToLinear(linear + 2 * (300 * 640 + 639), bytes + 2 * (300 * 640 + 639), 2));
    host.painted = 0;
    pc.Retrace();
    ASSERT_NE(host.last.rowTiles, nullptr);
    EXPECT_EQ(host.painted, 3 * 16 + 16);  // pixels 100-139 (tiles 6-8) and 639 (tile 39)
    EXPECT_TRUE(matches());
    EXPECT_EQ(card.FramesCompared(), 0);

    // Lent whole again: all of it counts as changed.
    frame[5] ^= 1;
    ASSERT_TRUE(pc.LendToLinear(linear, bytes, 614400));
    pc.Retrace();
    EXPECT_TRUE(matches());

    // A change the program has not copied again yet is in the frame the card takes in.
    frame[640 * 200 + 7] ^= 0x5555;
    c.end(pc, linear, frame);
    EXPECT_FALSE(card.ShowsLentFrame());
    pc.Retrace();
    EXPECT_TRUE(matches());
    EXPECT_NE(host.lastPixels, frame.data());
    EXPECT_EQ(std::memcmp(seen.VideoMemory(), frame.data(), 614400), 0);
    EXPECT_EQ(seen.VideoMemory()[2 * (640 * 200 + 7)] != 0, c.frameKept);
  }
}

}  // namespace

// What a program writes into a window reaches video memory at the retrace in a banked mode;
// through a linear frame buffer the windows are not compared each retrace until a program
// places one, and then they are as in a banked mode.
TEST(VbeCard, AWindowIsComparedAtTheRetraceOnlyOnceInUse) {
  struct Case {
    const char* name;
    uint16_t mode;
    bool placed;  // the program placed window A (at position 0) first
    bool shown;   // the byte written into the window reaches video memory at the retrace
    bool placedAfter = false;  // and then placed it (the write goes through then)
  };
  const Case cases[] = {{"banked", 0x0111, false, true},
                        {"linear", 0x4111, false, false},
                        {"linear, window placed", 0x4111, true, true},
                        {"linear, window placed after the write", 0x4111, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine pc;
    VbeCard card(pc);
    const VbeCard& seen = card;
    ASSERT_EQ(Call(pc, 0x4F02, c.mode).ax(), 0x004F);
    if (c.placed) {
      ASSERT_EQ(Call(pc, 0x4F05, 0, 0, 0).ax(), 0x004F);
    }
    pc.Conventional()[0xA0000 + 5] = 0x56;
    if (c.placedAfter) {
      ASSERT_EQ(Call(pc, 0x4F05, 0, 0, 0).ax(), 0x004F);
    }
    pc.Retrace();
    EXPECT_EQ(seen.VideoMemory()[5], c.shown ? 0x56 : 0x00);
    EXPECT_EQ(pc.Conventional()[0xA0000 + 5], 0x56);
  }
}
