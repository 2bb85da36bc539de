// CVideo::Init and Close, and the VESA layer under them, on cards configured to take each
// path: missing or old VBE, missing or refused modes, mapping failures, linear and banked
// video memory, odd window geometries and pitches.
#include "video/vesa.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "video_rig.h"

namespace {

// Runs the VESA layer and CVideo on simulated cards and checks return values, printed messages,
// mode requests, open resources and the bytes in video memory. A test fills in VbeSettings first
// and builds a VideoRig from them; it then goes through CVideo's Init, UpdateScreen and Close, or
// calls VesaInit, VesaSetMode and the copy function directly. Vesa() is state outside the rig, so
// tests that call VesaInit themselves end with VesaShutdown. Tables of cases cover the ways Init
// can fail, the window layouts of banked cards and the choice between a partial and a whole copy.
struct InitFailureCase {
  const char* name;
  std::function<void(VbeSettings&)> configure;
  std::function<void(VideoRig&)> prepare;
  const char* message;
};

class InitFailure : public testing::TestWithParam<InitFailureCase> {};

// Each case is a single fault, and the checks after it are the same for all: text mode 3 is back,
// the message is the whole output, and nothing stays allocated or mapped.
TEST_P(InitFailure, PrintsItsMessageOnTheRestoredTextScreenAndFreesEverything) {
  const InitFailureCase& c = GetParam();
  VbeSettings settings;
  // Calling an empty std::function throws, so cases pass nullptr for the step they don't need and
  // it is skipped here. configure has to run before the rig is built from the settings.
  if (c.configure) c.configure(settings);
  VideoRig rig(settings);
  // Faults that belong to the rig can be switched on once it exists, but must be set before Init.
  if (c.prepare) c.prepare(rig);

  EXPECT_EQ(rig.video.Init(), 0);
  EXPECT_EQ(rig.out, c.message);
  EXPECT_FALSE(rig.video.IsInitialised());
  EXPECT_EQ(rig.card.CurrentMode(), 3);
  EXPECT_FALSE(rig.card.InGraphicsMode());
  // Any graphics mode that was entered was left before anything was printed.
  for (const RecordingHost::ModeChange& m : rig.host.modeChanges) EXPECT_EQ(m.consoleBytes, 0u);
  // The list is empty for cases that fail before a graphics mode is entered, and back() on an
  // empty vector is undefined.
  if (!rig.host.modeChanges.empty()) {
    EXPECT_FALSE(rig.host.modeChanges.back().graphics);
  }
  EXPECT_EQ(rig.pc.OpenDosBlocks(), 0);
  EXPECT_EQ(rig.pc.OpenMappings(), 0);
  EXPECT_EQ(Vesa().initialised, 0);
  rig.video.UpdateScreen();  // harmless on the closed object
  EXPECT_EQ(rig.card.FramesShown(), 0);
}

// BLOCK is joined to the text as an adjacent string literal, so it is part of the expected output,
// which is compared exactly.
const char kNoVesa[] = BLOCK "Can't find VESA driver. Please install VESA 1.2 or later.\n";
const char kTooOld[] = BLOCK "VESA driver too old. Please install VESA 1.2 or later.\n";

// Several causes share one message: a mode that is unlisted, not graphics, of the wrong memory
// model or refused on query is reported in the same words, so the case name is what tells them
// apart.
INSTANTIATE_TEST_SUITE_P(
    Cards, InitFailure,
    testing::Values(
        InitFailureCase{"NoVbe", [](VbeSettings& s) { s.present = false; }, nullptr, kNoVesa},
        InitFailureCase{"WrongSignature",
                        [](VbeSettings& s) { std::memcpy(s.signature, "VBE2", 4); }, nullptr,
                        kNoVesa},
        InitFailureCase{"Version11", [](VbeSettings& s) { s.version = 0x0101; }, nullptr, kTooOld},
        InitFailureCase{"Mode111NotListed",
                        [](VbeSettings& s) {
                          std::erase_if(s.modes, [](auto& m) { return m.number == 0x111; });
                        },
                        nullptr, BLOCK "Mode VESA 0x0111 not avaiable.\n"},
        InitFailureCase{"Mode111NotGraphics",
                        [](VbeSettings& s) { FindMode(s, 0x111)->attributes &= ~0x10; }, nullptr,
                        BLOCK "Mode VESA 0x0111 not avaiable.\n"},
        InitFailureCase{"Mode111TextModel",
                        [](VbeSettings& s) { FindMode(s, 0x111)->memoryModel = 1; }, nullptr,
                        BLOCK "Mode VESA 0x0111 not avaiable.\n"},
        InitFailureCase{"Mode111InfoRefused",
                        [](VbeSettings& s) { FindMode(s, 0x111)->refuseQuery = true; }, nullptr,
                        BLOCK "Mode VESA 0x0111 not avaiable.\n"},
        InitFailureCase{"SetModeRefused",
                        [](VbeSettings& s) { FindMode(s, 0x111)->refuseSet = true; }, nullptr,
                        BLOCK "VESA error. Can't set supported video mode.\n"},
        InitFailureCase{"MappingFails", nullptr,
                        [](VideoRig& r) { r.pc.faults.mapPhysical = true; },
                        BLOCK "DPMI critical error! Can't get physical address mapping.\n"},
        InitFailureCase{"FrameBeyondVideoMemory",
                        [](VbeSettings& s) {
                          // 4096 bytes a line times 480 lines is 1966080 bytes, more than the
                          // 1048576 bytes of video memory set on the next line.
                          FindMode(s, 0x111)->bytesPerScanLine = 4096;
                          s.videoMemoryBytes = 1u << 20;
                        },
                        nullptr, BLOCK "VESA error. Can't set supported video mode.\n"},
        InitFailureCase{"LowMemory", nullptr,
                        [](VideoRig& r) { r.pc.faults.allocateDosMemory = true; },
                        BLOCK "Vesa init error: Can't allocate low memory!\n"},
        InitFailureCase{"ScreenBuffer", nullptr,
                        [](VideoRig& r) { r.video.faults.screenBuffer = true; },
                        BLOCK "Critical error: No memory for screen buffer.\n"},
        InitFailureCase{"SpriteTable", nullptr,
                        [](VideoRig& r) { r.video.faults.spriteTable = true; },
                        BLOCK "Critical error: No memory for screen buffer.\n"}),
    [](const testing::TestParamInfo<InitFailureCase>& i) { return i.param.name; });

// 0x0102 is the lowest version accepted; the Version11 case above shows 0x0101 being refused.
TEST(VesaInit, AcceptsVersion12) {
  VbeSettings s;
  s.version = 0x0102;
  VideoRig rig(s);
  EXPECT_EQ(rig.video.Init(), 1);
  EXPECT_EQ(rig.out, "");
}

// The card offers 0x101, 0x110, 0x111 and 0x112. Clearing one attribute bit drops 0x110, and the
// others must close up without a gap before the 0xFFFF that ends the list.
TEST(VesaInit, ListsOnlyUsableModesInTheCardsOrder) {
  VbeSettings s;
  FindMode(s, 0x110)->attributes &= ~0x02;  // no extended information
  VideoRig rig(s);
  ASSERT_EQ(VesaInit(rig.pc), 1);
  const uint16_t* list = Vesa().modeList;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], 0x101);
  EXPECT_EQ(list[1], 0x111);
  EXPECT_EQ(list[2], 0x112);
  EXPECT_EQ(list[3], 0xFFFF);
  VesaShutdown(rig.pc);
}

// Here the card's mode list lies in the same block as its general information. If a mode query
// reuses that memory, entries not yet read are lost, so Init has to find mode 0x111 all the same.
TEST(VesaInit, ModeListInsideTheInfoBlockSurvivesTheModeQueries) {
  VbeSettings s;
  s.modeListInInfoBlock = true;
  VideoRig rig(s);
  EXPECT_EQ(rig.video.Init(), 1);
  EXPECT_EQ(rig.out, "");
}

// The 64 modes 0x120 to 0x15F come on top of the card's usual four. With the end mark that makes
// 69 entries, so a capacity kept in multiples of 32 has to reach at least 96.
TEST(VesaInit, ManyModesGrowTheList) {
  VbeSettings s;
  for (uint16_t n = 0x120; n < 0x160; ++n) {
    VbeModeSettings m;
    m.number = n;
    s.modes.push_back(m);
  }
  VideoRig rig(s);
  ASSERT_EQ(VesaInit(rig.pc), 1);
  int count = 0;
  while (Vesa().modeList[count] != 0xFFFF) ++count;
  EXPECT_EQ(count, 4 + 0x40);
  EXPECT_EQ(Vesa().modeListCapacity % 32, 0);
  // Index 67 is the last of the 68 modes, which shows that the order survived the growth.
  EXPECT_EQ(Vesa().modeList[4 + 0x3F], 0x15F);
  VesaShutdown(rig.pc);
}

// When the current mode can't be read, 0 is saved in its place, and Close sets whatever was saved
// without checking it.
TEST(VesaInit, CurrentModeQueryFailingSavesModeZeroAndCloseSetsIt) {
  VbeSettings s;
  s.currentModeFails = true;
  VideoRig rig(s);
  ASSERT_EQ(rig.video.Init(), 1);
  EXPECT_EQ(Vesa().savedMode, 0);
  rig.video.Close();
  ASSERT_FALSE(rig.card.SetModeRequests().empty());
  EXPECT_EQ(rig.card.SetModeRequests().back(), 0x0000);
  EXPECT_EQ(rig.card.CurrentMode(), 0);
}

// The common path, with the frame buffer mapped into memory. One mapping and one DOS memory block
// stay open while the mode is in use.
TEST(VideoInit, LinearCardGivesTheUsualDisplayModeAndDrawsThroughTheMapping) {
  VideoRig rig;
  ASSERT_EQ(rig.video.Init(), 1);
  const DisplayMode& m = rig.video.Mode();
  EXPECT_EQ(m.mode, 0x111);
  EXPECT_EQ(m.xRes, 640);
  EXPECT_EQ(m.yRes, 480);
  EXPECT_EQ(m.bitsPerPixel, 16);
  EXPECT_EQ(m.pixelsPerLine, 640);
  EXPECT_EQ(m.frameBytes, 614400);
  EXPECT_EQ(Vesa().access, VesaAccess::Linear);
  // 0x4111 is mode 0x111 with bit 14 set, which asks for the linear frame buffer. Bit 15, which
  // would keep the old video memory, is clear.
  EXPECT_EQ(rig.card.SetModeRequests(), std::vector<uint16_t>{0x4111});  // LFB, cleared
  EXPECT_EQ(rig.pc.OpenMappings(), 1);
  EXPECT_EQ(rig.pc.OpenDosBlocks(), 1);
  ASSERT_EQ(rig.host.modeChanges.size(), 1u);
  EXPECT_TRUE(rig.host.modeChanges[0].graphics);
  EXPECT_EQ(rig.host.modeChanges[0].width, 640);
  EXPECT_EQ(rig.host.modeChanges[0].height, 480);
  // The budget is half the screen: 640 * 480 / 2 = 153600 pixels.
  EXPECT_EQ(rig.video.Dirty().areaBudget, 153600);
  EXPECT_EQ(rig.video.Dirty().count, -1);

  BtmPicture bg = MakePicture(640, 480, 7, false);
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  rig.video.UpdateScreen();
  EXPECT_EQ(std::memcmp(rig.card.VideoMemory(), bg.pixels(), 614400), 0);
  EXPECT_EQ(rig.card.FramesShown(), 1);
  EXPECT_EQ(rig.host.presents, 1);
  EXPECT_EQ(std::memcmp(rig.host.frame.data(), bg.pixels(), 614400), 0);
  // On the linear path no window is ever moved.
  EXPECT_TRUE(rig.card.WindowPositions().empty());
}

// A second Init reports success without another mode request, block or mapping, so a single Close
// is enough to release everything.
TEST(VideoInit, TwiceChangesNothingAndCloseTwiceDoesNothing) {
  VideoRig rig;
  ASSERT_EQ(rig.video.Init(), 1);
  EXPECT_EQ(rig.video.Init(), 1);
  EXPECT_EQ(rig.card.SetModeRequests().size(), 1u);
  EXPECT_EQ(rig.pc.OpenDosBlocks(), 1);
  EXPECT_EQ(rig.pc.OpenMappings(), 1);

  rig.video.Close();
  EXPECT_EQ(rig.card.CurrentMode(), 3);
  EXPECT_FALSE(rig.host.modeChanges.back().graphics);
  EXPECT_EQ(rig.pc.OpenDosBlocks(), 0);
  EXPECT_EQ(rig.pc.OpenMappings(), 0);
  // Counted after the first Close, so that a mode request from the second one would show.
  size_t requests = rig.card.SetModeRequests().size();
  rig.video.Close();
  EXPECT_EQ(rig.card.SetModeRequests().size(), requests);
  EXPECT_EQ(rig.out, "");
}

// Close drops the sprites, so ids from before it mean nothing after the next Init and sprites have
// to be created again.
TEST(VideoInit, CanBeOpenedAgainAfterClose) {
  VideoRig rig;
  ASSERT_EQ(rig.video.Init(), 1);
  BtmPicture bg = MakePicture(640, 480, 1, false);
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  rig.video.Close();
  ASSERT_EQ(rig.video.Init(), 1);
  EXPECT_EQ(rig.video.SpriteCount(), 0);
  EXPECT_EQ(rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE), 1);  // ids start again
}

TEST(VesaSetMode, TheModeAlreadySetIsReportedWithoutAVbeCall) {
  VideoRig rig;
  ASSERT_EQ(rig.video.Init(), 1);
  size_t requests = rig.card.SetModeRequests().size();
  // Zeroed first, so the values checked below can only have been filled in by the call.
  DisplayMode m{};
  EXPECT_EQ(VesaSetMode(rig.pc, 0x111, 1, &m), 1);
  EXPECT_EQ(rig.card.SetModeRequests().size(), requests);
  EXPECT_EQ(m.mode, 0x111);
  EXPECT_EQ(m.pixelsPerLine, 640);
  EXPECT_EQ(m.frameBytes, 614400);
}

// The third argument of VesaSetMode decides about clearing: 1 clears video memory, 0 keeps it.
TEST(VesaSetMode, KeepsVideoMemoryWhenAskedNotToClear) {
  VideoRig rig;
  ASSERT_EQ(VesaInit(rig.pc), 1);
  DisplayMode m{};
  ASSERT_EQ(VesaSetMode(rig.pc, 0x101, 1, &m), 1);
  EXPECT_EQ(m.pixelsPerLine, 640);  // 640 bytes at 8 bits
  rig.card.VideoMemory()[100] = 0x5A;
  ASSERT_EQ(VesaSetMode(rig.pc, 0x111, 0, &m), 1);
  // 0xC111 is mode 0x111 plus 0x4000 for the linear frame buffer plus 0x8000 for keeping video
  // memory.
  EXPECT_EQ(rig.card.SetModeRequests().back(), 0xC111);
  EXPECT_EQ(rig.card.VideoMemory()[100], 0x5A);
  EXPECT_EQ(rig.pc.OpenMappings(), 1);  // the mapping of the earlier mode was freed
  VesaShutdown(rig.pc);
  EXPECT_EQ(rig.pc.OpenMappings(), 0);
  EXPECT_EQ(rig.card.CurrentMode(), 3);
}

// Once the layer has set a mode, a failure is reported by the return value alone and the working
// mode stays. Mode 0x105 fails because the card doesn't list it, 0x112 because the card refuses to
// set it.
TEST(VesaSetMode, MessagesOnlyWhileNoModeOfItsOwnIsSet) {
  VbeSettings s;
  FindMode(s, 0x112)->refuseSet = true;
  VideoRig rig(s);
  ASSERT_EQ(VesaInit(rig.pc), 1);
  DisplayMode m{};
  ASSERT_EQ(VesaSetMode(rig.pc, 0x111, 1, &m), 1);
  EXPECT_EQ(VesaSetMode(rig.pc, 0x105, 1, &m), 0);
  EXPECT_EQ(VesaSetMode(rig.pc, 0x112, 1, &m), 0);
  EXPECT_EQ(rig.out, "");
  EXPECT_EQ(rig.card.CurrentMode(), 0x111);
  VesaShutdown(rig.pc);
  // After VesaShutdown even a mode that worked before is refused until VesaInit runs again.
  EXPECT_EQ(VesaSetMode(rig.pc, 0x111, 1, &m), 0);  // layer down
}

// Banked cards: the frame goes through a window, one position per window-sized chunk.
struct BankCase {
  const char* name;
  int window;  // 0 = A, 1 = B
  // Window positions are counted in units of this size, which may be smaller than the window
  // itself.
  uint16_t granularityKb;
  uint16_t windowSizeKb;
  uint16_t bytesPerScanLine;
  // The positions expected for one frame, in the order they are set.
  std::vector<uint16_t> positions;
};

class BankedCard : public testing::TestWithParam<BankCase> {};

// Gives 0, step, 2 * step and so on. The step is the window size divided by the granularity: a 64
// KiB window with 4 KiB granularity moves on by 16 units a chunk.
std::vector<uint16_t> Steps(int count, int step) {
  std::vector<uint16_t> v;
  for (int i = 0; i < count; ++i) v.push_back(static_cast<uint16_t>(i * step));
  return v;
}

// Covers a whole frame sent through the window, then checks the positions used, the bytes in the
// frame and the bytes directly after it.
TEST_P(BankedCard, CopiesTheWholeFrameAndLeavesMemoryPastItAlone) {
  const BankCase& c = GetParam();
  VbeSettings s = VbeSettings::Banked();
  VbeModeSettings* m = FindMode(s, 0x111);
  m->granularityKb = c.granularityKb;
  m->windowSizeKb = c.windowSizeKb;
  m->bytesPerScanLine = c.bytesPerScanLine;
  // Turns window A off and describes B at the same segment, so the layer has to choose B and pass
  // its number in the window calls.
  if (c.window == 1) {
    m->winAAttributes = 0;
    m->segmentA = 0;
    m->winBAttributes = 0x07;
    m->segmentB = 0xA000;
  }
  VideoRig rig(s);
  ASSERT_EQ(rig.video.Init(), 1);
  EXPECT_EQ(Vesa().access, VesaAccess::Banked);
  EXPECT_EQ(Vesa().window, c.window);
  EXPECT_EQ(Vesa().windowAddress, 0xA0000u);
  // Without bit 14 the card is asked for windowed access.
  EXPECT_EQ(rig.card.SetModeRequests(), std::vector<uint16_t>{0x0111});  // no LFB bit
  const int pitch = c.bytesPerScanLine / 2;
  EXPECT_EQ(rig.video.Mode().pixelsPerLine, pitch);
  const uint32_t frameBytes = static_cast<uint32_t>(c.bytesPerScanLine) * 480;
  // Marks in video memory just past the frame must survive the shorter last chunk.
  std::memset(rig.card.VideoMemory() + frameBytes, 0xEE, 4096);

  // The picture is as wide as the pitch and not just 640 pixels, so the columns beyond the visible
  // ones hold known values and the whole frame can be compared.
  BtmPicture bg = MakePicture(static_cast<uint16_t>(pitch), 480, 3, false);
  rig.video.CreateCentredSprite(bg.data(), SPRITE_VISIBLE);
  rig.video.UpdateScreen();
  EXPECT_EQ(rig.card.WindowPositions(), c.positions);
  // One call for each chunk: a position is not set twice, and the window not in use is left alone.
  EXPECT_EQ(rig.card.WindowCalls(c.window), static_cast<int>(c.positions.size()));
  EXPECT_EQ(rig.card.WindowCalls(1 - c.window), 0);
  EXPECT_EQ(std::memcmp(rig.card.VideoMemory(), bg.pixels(), frameBytes), 0);
  for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(rig.card.VideoMemory()[frameBytes + i], 0xEE);
  // The host sees the visible 640 columns at the card's pitch.
  ASSERT_EQ(rig.host.frameWidth, 640);
  // Compares a grid of sample points. The buffer's rows are pitch pixels apart and the host's 640,
  // so a mix-up of the two would shift the rows.
  for (int y = 0; y < 480; y += 61) {
    for (int x = 0; x < 640; x += 7)
      ASSERT_EQ(rig.host.frame[y * 640 + x], bg.pixels()[y * pitch + x]);
  }
  rig.video.Close();
  EXPECT_EQ(rig.pc.OpenDosBlocks(), 0);
  EXPECT_EQ(rig.pc.OpenMappings(), 0);
}

// With a 32 KiB window, 614400 / 32768 is 18.75, so 19 positions are needed, each 32 / 4 = 8 units
// after the one before.
INSTANTIATE_TEST_SUITE_P(Windows, BankedCard,
                         testing::Values(
                             // 614400 bytes = 9 whole 64 KiB chunks and a last one of 24576 bytes.
                             BankCase{"WindowA64KGranularity", 0, 64, 64, 1280, Steps(10, 1)},
                             BankCase{"WindowA4KGranularity", 0, 4, 64, 1280, Steps(10, 16)},
                             BankCase{"WindowB", 1, 64, 64, 1280, Steps(10, 1)},
                             BankCase{"Window32K", 0, 4, 32, 1280, Steps(19, 8)},
                             // 2048 bytes a line: 983040 bytes, exactly 15 windows.
                             BankCase{"WidePitch", 0, 64, 64, 2048, Steps(15, 1)}),
                         [](const testing::TestParamInfo<BankCase>& i) { return i.param.name; });

// 1600 bytes a line are 800 pixels, so the buffer, the dirty area and its budget all count 800
// columns, although 640 are visible.
TEST(VideoInit, WidePitchOnALinearCardComposesAtThePitch) {
  VbeSettings s;
  FindMode(s, 0x111)->bytesPerScanLine = 1600;
  VideoRig rig(s);
  ASSERT_EQ(rig.video.Init(), 1);
  EXPECT_EQ(rig.video.Mode().pixelsPerLine, 800);
  EXPECT_EQ(rig.video.Mode().frameBytes, 768000);
  EXPECT_EQ(rig.video.Dirty().areaBudget, 400 * 480);
  EXPECT_EQ(rig.video.Dirty().screen.right, 799);
  BtmPicture bg = MakePicture(640, 480, 5, false);
  rig.video.CreateSprite(bg.data(), Point{0, 0}, 0, SPRITE_VISIBLE);
  rig.video.UpdateScreen();
  const uint16_t* vm = reinterpret_cast<const uint16_t*>(rig.card.VideoMemory());
  for (int y = 0; y < 480; ++y) {
    // Rows start 800 pixels apart in video memory and 640 apart in the picture; 1280 bytes are the
    // 640 visible pixels.
    ASSERT_EQ(std::memcmp(vm + y * 800, bg.pixels() + y * 640, 1280), 0) << "row " << y;
  }
  // The host receives the rows closed up to 640 pixels, without the extra columns.
  EXPECT_EQ(std::memcmp(rig.host.frame.data(), bg.pixels(), 614400), 0);
}

}  // namespace

// Copying only what changed: after a whole copy of a frame, a later copy of the same frame
// writes only the listed rectangles through the linear frame buffer; anything it cannot
// vouch for is copied whole, and every call still ends in a retrace.
struct ChangesCase {
  const char* name;
  bool banked;
  bool otherFrame;    // the second copy names a different frame
  bool modeSetAgain;  // the mode is set anew between the copies
  int count;          // rectangles listed for the second copy (-1: all of it)
  bool whole;         // the second copy writes the whole frame
};

class CopyChanges : public testing::TestWithParam<ChangesCase> {};

// The first copy makes the frame known, the second is the one under test. Video memory then holds
// 0x2222 where the second copy wrote and 0x1111 where it did not.
TEST_P(CopyChanges, WritesOnlyWhatItCanVouchFor) {
  const ChangesCase& c = GetParam();
  VideoRig rig(c.banked ? VbeSettings::Banked() : VbeSettings{});
  ASSERT_EQ(VesaInit(rig.pc), 1);
  DisplayMode m{};
  ASSERT_EQ(VesaSetMode(rig.pc, 0x111, 1, &m), 1);
  // Both frames start with the same contents, so they can be told apart by their address alone.
  std::vector<uint16_t> first(640 * 480, 0x1111), second(640 * 480, 0x1111);
  // An empty list would mean that nothing changed, yet this copy is whole, because no earlier copy
  // of this frame exists to build on.
  VesaCopyChangesToScreen(rig.pc, first.data(), nullptr, 0);  // nothing known yet: whole
  ASSERT_EQ(std::memcmp(rig.card.VideoMemory(), first.data(), 614400), 0);
  if (c.modeSetAgain) {
    // The detour through 0x110 is needed because asking for the mode already set makes no VBE
    // call. Both switches keep video memory, so the whole copy that follows must come from the
    // mode change and not from cleared pixels.
    ASSERT_EQ(VesaSetMode(rig.pc, 0x110, 0, &m), 1);
    ASSERT_EQ(VesaSetMode(rig.pc, 0x111, 0, &m), 1);
  }
  std::vector<uint16_t>& frame = c.otherFrame ? second : first;
  // Edges are inclusive: the first rectangle is 10 by 10 pixels, and the second is cut to columns
  // 630 to 639 and rows 470 to 479.
  const Rect listed[] = {{10, 20, 19, 29}, {630, 470, 700, 500}};  // the second runs off
  // The entire frame changes, not just the listed parts, so a pixel written outside the list would
  // show up as 0x2222.
  for (uint16_t& p : frame) p = 0x2222;
  VesaCopyChangesToScreen(rig.pc, frame.data(), listed, c.count);
  // Both calls count as shown frames, even in the case where the second has nothing to write.
  EXPECT_EQ(rig.card.FramesShown(), 2);
  const uint16_t* memory = reinterpret_cast<const uint16_t*>(rig.card.VideoMemory());
  // With a count of -1 the loop doesn't run and the result is false; the case's whole flag then
  // decides what is expected.
  auto inListed = [&](int x, int y) {
    for (int i = 0; i < c.count; ++i) {
      const Rect& r = listed[i];
      if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return true;
    }
    return false;
  };
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint16_t expected = c.whole || inListed(x, y) ? 0x2222 : 0x1111;
      ASSERT_EQ(memory[y * 640 + x], expected) << x << ", " << y;
    }
  }
  VesaShutdown(rig.pc);
}

// A banked card gets the whole frame even when a list is given, so lists save work on linear cards
// alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyChanges,
    testing::Values(ChangesCase{"ListedRectanglesOnly", false, false, false, 2, false},
                    ChangesCase{"NothingListedNothingWritten", false, false, false, 0, false},
                    ChangesCase{"AllOfIt", false, false, false, -1, true},
                    ChangesCase{"AnotherFrame", false, true, false, 2, true},
                    ChangesCase{"AfterAModeSet", false, false, true, 2, true},
                    ChangesCase{"BankedWindow", true, false, false, 2, true}),
    [](const testing::TestParamInfo<ChangesCase>& i) { return i.param.name; });
