// The virtual graphics card: a VESA BIOS Extension on int 10h (4F00h-4F05h) over 2 MiB of
// video memory, reached through a linear frame buffer (a physical region the DPMI host can
// map) or through the banked windows in conventional memory at A000:0000.
//
// Every property a real card could differ in is a setting, so each path of the reader's
// VESA layer can be driven by a configured card. The card starts in text mode 3. Setting a
// graphics mode opens the host's window; going back to a text mode closes it. The retrace
// (after each frame the reader copied) hands the visible part of video memory to the host,
// or, to a host that asks for them, that frame and what changed: rectangles, and within
// them the tiles of each row. A frame copied in through the machine is compared as it is
// written, so an unchanged frame costs one read and no write, and the retrace needs no
// second compare; memory written any other way is compared, at the retrace, with a copy
// the card keeps of the frame last shown. A frame lent to the card (Machine::LendToLinear)
// is shown from where it stands: video memory is not written, and what the program copies
// from it again is marked as changed without a compare. The card takes the lent frame into
// video memory before anything else reads or writes the memory it stands for.
//
// Failure modes: a refused call answers AX = 014Fh (or leaves AX alone with no VBE at all,
// as a bare VGA BIOS does); nothing else is changed by a refused call.
#pragma once

#include <cstdint>
#include <vector>

#include "base/zeroed_memory.h"
#include "platform/host_link.h"
#include "platform/machine.h"
#include "platform/realmode_regs.h"

// One entry of the card's mode table: the values its ModeInfoBlock reports.
struct VbeModeSettings {
  uint16_t number = 0x111;
  // Bits 0 supported, 1 extended information, 3 colour, 4 graphics, 7 linear frame buffer.
  uint16_t attributes = 0x009B;
  uint8_t winAAttributes = 0x07;  // exists, readable, writable
  uint8_t winBAttributes = 0x00;
  uint16_t granularityKb = 64;
  uint16_t windowSizeKb = 64;
  uint16_t segmentA = 0xA000;
  uint16_t segmentB = 0x0000;
  uint16_t bytesPerScanLine = 1280;
  uint16_t xResolution = 640;
  uint16_t yResolution = 480;
  uint8_t bitsPerPixel = 16;
  uint8_t memoryModel = 6;   // direct colour
  bool refuseSet = false;    // 4F02h refuses this mode
  bool refuseQuery = false;  // 4F01h refuses this mode
};

struct VbeSettings {
  bool present = true;  // false: no VBE, every 4Fxxh call comes back untouched
  uint16_t version = 0x0200;
  char signature[4] = {'V', 'E', 'S', 'A'};
  std::vector<VbeModeSettings> modes = DefaultModes();
  uint32_t lfbPhysical = 0xE0000000u;  // 0: banked windows only
  uint32_t videoMemoryBytes = 2u << 20;
  bool currentModeFails = false;  // 4F03h answers 014Fh
  uint16_t startMode = 3;
  // Where the ROM keeps its mode list (real-mode segment:offset), or in the caller's
  // VbeInfoBlock (its reserved area at offset 34), as VBE 2.0 cards may do.
  uint16_t modeListSegment = 0xC000;
  uint16_t modeListOffset = 0x0100;
  bool modeListInInfoBlock = false;

  // 0x101 (256 colours), 0x110 (32K), 0x111 (64K), 0x112 (16M), all 640x480.
  static std::vector<VbeModeSettings> DefaultModes();
  // A card with no linear frame buffer: bit 7 cleared in every mode and no physical base.
  static VbeSettings Banked();
};

class VbeCard : private MemoryWatcher {
 public:
  VbeCard(Machine& pc, VbeSettings settings = {});
  ~VbeCard() override;
  VbeCard(const VbeCard&) = delete;
  VbeCard& operator=(const VbeCard&) = delete;

  // For tests: what the card holds and has done.
  const VbeSettings& Settings() const { return settings_; }
  // Video memory as a program would read it: a lent frame is taken in first.
  const uint8_t* VideoMemory() const {
    const_cast<VbeCard*>(this)->TakeBack();
    return videoMemory_.data();
  }
  // Writing through this pointer goes unseen, so the card compares every frame from then on.
  uint8_t* VideoMemory() {
    Exposed();
    return videoMemory_.data();
  }
  // Whether the frame on show is one lent to the card, not in video memory.
  bool ShowsLentFrame() const { return lent_ != nullptr; }
  uint32_t VideoMemoryBytes() const { return static_cast<uint32_t>(videoMemory_.size()); }
  uint16_t CurrentMode() const { return currentMode_; }
  bool InGraphicsMode() const { return current_ != nullptr; }
  int FramesShown() const { return framesShown_; }
  // Retraces that had to compare, or take anew, the whole frame (memory written other than
  // by a copy).
  int FramesCompared() const { return framesCompared_; }
  // Every 4F02h request (BX as given) and every 4F05h position set, in order.
  const std::vector<uint16_t>& SetModeRequests() const { return setModeRequests_; }
  const std::vector<uint16_t>& WindowPositions() const { return windowPositions_; }
  int WindowCalls(int window) const { return windowCalls_[window & 1]; }

 private:
  void Interrupt10(RealModeRegs& regs);
  void ControllerInfo(RealModeRegs& regs);
  void ModeInfo(RealModeRegs& regs);
  void SetMode(RealModeRegs& regs);
  void SetWindow(RealModeRegs& regs);
  void ShowFrame();
  // MemoryWatcher: frames copied into the linear frame buffer.
  void CopyIn(uint32_t offset, const uint8_t* from, uint32_t length) override;
  void Exposed() override {
    TakeBack();
    exposed_ = true;
  }
  // MemoryWatcher: a whole visible frame lent, to be shown from where it stands.
  void Lend(uint32_t offset, const uint8_t* from, uint32_t length) override;
  // The lent frame, as it stands, copied into video memory, which holds the frame from then
  // on; everything counts as changed, since the lender may have changed more than it copied.
  void TakeBack();
  // Where the visible frame is: the lent one, or video memory.
  const uint8_t* Visible() const { return lent_ ? lent_ : videoMemory_.data(); }
  // Marks the tiles of the visible rows that bytes [offset, offset + length) cross.
  void MarkCopied(uint32_t offset, uint32_t length);
  void MarkAll();
  void ClearVideoMemory();
  // Whether a copy in is compared as it is written: the frame last shown is known and video
  // memory differs from it only in the tiles marked since.
  bool TracksCopies() const;
  void CopyIntoRow(int y, uint32_t begin, uint32_t end, const uint8_t* from);
  // Lists what differs from the frame last shown (the marked tiles when copies were tracked,
  // otherwise found by comparing with our copy) and returns where the frame now on show is.
  const uint16_t* TakeChanges(FrameChanges* changes, int* pitchPx);
  void CompareWithShown(const uint16_t* frame, int pitchPx);
  void CopyToShown(const uint16_t* frame, int pitchPx);
  // The marked tiles as at most FrameChanges::kMax rectangles.
  void ListRectangles(FrameChanges* changes) const;
  const VbeModeSettings* FindMode(uint16_t number) const;
  void WriteRom();
  // The window of the current mode in conventional memory (null when it has none).
  uint8_t* WindowMemory(int window, uint32_t* bytes);
  void FlushWindow(int window);
  void LoadWindow(int window);

  Machine& pc_;
  VbeSettings settings_;
  ZeroedMemory videoMemory_;
  bool pristine_ = true;  // all zeros: a mode set has nothing to clear
  uint16_t currentMode_;
  const VbeModeSettings* current_ = nullptr;  // null in a text mode
  uint32_t windowPosition_[2] = {0, 0};       // in granularity units
  std::vector<uint8_t> loaded_[2];            // each window as it was last loaded
  // A window loaded from memory nothing had written, over conventional memory that was all
  // zeros as well, is left untouched and counts as loaded with zeros (loaded_ stays empty):
  // a program drawing through the linear frame buffer never touches its pages.
  bool loadedZeros_[2] = {false, false};
  // The mode was set for the linear frame buffer, and a window has been placed (4F05h)
  // since: until then a retrace does not compare the 64 KiB windows.
  bool linearMode_ = false;
  bool windowPlaced_ = false;
  int framesShown_ = 0;
  int framesCompared_ = 0;
  // Where the frame last handed to a host that wants changes is: nowhere yet (a new mode),
  // video memory itself (as it was at the last retrace: copies in are tracked), or our copy
  // (memory written unseen needs something to be compared with).
  enum class Shown { Nothing, VideoMemory, Copy };
  Shown shownFrom_ = Shown::Nothing;
  std::vector<uint16_t> shown_;
  // The frame lent by the program, standing for the first lentBytes_ of video memory (the
  // visible frame); null when video memory holds the frame.
  const uint8_t* lent_ = nullptr;
  uint32_t lentBytes_ = 0;
  std::vector<uint64_t> rowTiles_;  // per visible row, the tiles that differ from what was shown
  int tile_ = 16;                   // pixels a tile
  bool exposed_ = false;            // a pointer into video memory was handed out
  bool unseenWrites_ = false;       // since the last retrace, written other than by a copy
  std::vector<uint16_t> setModeRequests_;
  std::vector<uint16_t> windowPositions_;
  int windowCalls_[2] = {0, 0};
};
