/*
 * Drives the display card through VBE calls: finds the usable modes, sets one, and copies finished
 * frames to video memory. VesaInit must succeed first; it takes a low memory block through which
 * the real-mode driver exchanges data, and builds the mode list that VesaSetMode checks requests
 * against. Setting a mode decides how later copies travel, through a mapped linear frame buffer or
 * a banked window. VesaShutdown undoes all of it and is also the way out when VesaInit fails.
 * Everything is held in one file-wide state, so there is a single display at a time.
 */
#include "video/vesa.h"

#include <cstdlib>
#include <cstring>

#include "base/byte_reader.h"
#include "platform/machine.h"

namespace {
VesaState state;

// 129 paragraphs are 2064 bytes: 2 for the block's own selector and 2062 for the driver's data.
constexpr uint16_t kLowParagraphs = 129;
// Keeps mode answers clear of the controller information at the start of the buffer, which may
// contain the mode list still being read.
constexpr uint32_t kModeInfoOffset = 1024;
constexpr int kModeListGrowth = 32;

// One VBE call through DPMI 0300h: int 10h, no stack words, every register 0 but the named.
RealModeRegs CallVbe(Machine& pc, RealModeRegs regs) {
  pc.DpmiSimulateRealModeInterrupt(0x10, regs);
  return regs;
}

// ES:DI for a place in the low buffer: the segment is the address / 16, the offset its rest.
void PointAtLow(RealModeRegs& regs, uint32_t offsetInLowBuffer) {
  // Low buffer address 0x20002 with offset 1024 gives 0x20402, so ES is 0x2040 and DI is 2.
  uint32_t address = state.lowBufferAddress + offsetInLowBuffer;
  regs.es = static_cast<uint16_t>(address / 16);
  regs.set_di(static_cast<uint16_t>(address % 16));
}

bool VbeSetMode(Machine& pc, int request) {
  RealModeRegs regs;
  regs.set_ax(0x4F02);
  regs.set_bx(static_cast<uint16_t>(request));
  // 004F is the one full success answer: 4F in AL says the function exists, 0 in AH that it
  // worked.
  return CallVbe(pc, regs).ax() == 0x004F;
}

// Appends to the usable-mode list, keeping it ended by 0xFFFF; grows by 32 entries.
bool AppendMode(int* used, uint16_t mode) {
  // Room is needed for the new entry and the end mark. With 31 modes in a list of 32, 33 are
  // needed, so it grows to 64 first. If that fails, the old list is still whole and ended.
  if (*used + 2 > state.modeListCapacity) {
    int capacity = state.modeListCapacity + kModeListGrowth;
    void* grown = std::realloc(state.modeList, sizeof(uint16_t) * static_cast<size_t>(capacity));
    if (!grown) return false;
    state.modeList = static_cast<uint16_t*>(grown);
    state.modeListCapacity = capacity;
  }
  state.modeList[*used] = mode;
  state.modeList[*used + 1] = 0xFFFF;
  // Appending 0xFFFF itself just writes the end mark and leaves the count alone, which is how
  // VesaInit starts an empty list.
  if (mode != 0xFFFF) ++*used;
  return true;
}

bool ModeListed(int mode) {
  // A list that was never allocated counts as empty.
  for (const uint16_t* m = state.modeList; m && *m != 0xFFFF; ++m) {
    if (*m == mode) return true;
  }
  return false;
}

// Clears the record of the mode but frees nothing: a linear mapping must be released before this,
// or its address is no longer acted on.
void ForgetMode() {
  state.xRes = state.yRes = state.bitsPerPixel = state.bytesPerLine = 0;
  state.frameBytes = 0;
  state.access = VesaAccess::None;
  state.copiedFrame = nullptr;
}

// `lend`: the frame stays where it is until the mode changes, and changes only where it is
// copied again, so the card may show it from there (Machine::LendToLinear).
void CopyWholeFrame(Machine& pc, const void* frame, bool lend) {
  uint32_t dwords = static_cast<uint32_t>(state.frameBytes) / 4;
  const uint8_t* from = static_cast<const uint8_t*>(frame);
  if (state.access == VesaAccess::Linear) {
    const bool copied = lend ? pc.LendToLinear(state.lfbAddress, from, dwords * 4)
                             : pc.CopyToLinear(state.lfbAddress, from, dwords * 4);
    // Remembered only after a successful copy, because VesaCopyChangesToScreen takes it as proof
    // that the screen already holds the rest of this frame.
    state.copiedFrame = copied ? frame : nullptr;
  } else if (state.access == VesaAccess::Banked && state.windowSize > 0 &&
             state.windowGranularity > 0) {
    // A card reporting a zero window size or granularity would make this loop endless or
    // divide by zero; such a window is not used.
    uint32_t chunk = static_cast<uint32_t>(state.windowSize) * 256;
    // The window size is in KB, and 1 KB is 256 dwords. The bank position counts in granularity
    // units: a 64 KB window with 4 KB granularity moves 16384 dwords at a time and advances by 16.
    // A 614400-byte frame then takes ten passes, the last one partial.
    uint32_t step = static_cast<uint32_t>(state.windowSize / state.windowGranularity);
    uint32_t position = 0;
    while (dwords > 0) {
      RealModeRegs regs;
      regs.set_ax(0x4F05);
      regs.set_bx(static_cast<uint16_t>(state.window));
      regs.set_dx(static_cast<uint16_t>(position));
      CallVbe(pc, regs);
      uint32_t n = dwords < chunk ? dwords : chunk;
      uint8_t* window = pc.Linear(state.windowAddress, n * 4);
      // When the window cannot be reached its chunk is skipped, but the counters still advance, so
      // the loop ends.
      if (window) std::memcpy(window, from, n * 4);
      from += n * 4;
      dwords -= n;
      position += step;
    }
  }
}

// The rows of each rectangle, clipped to the mode, into the linear frame buffer. False when
// only a whole copy will do (a banked window, or pixels not a whole number of bytes).
bool CopyRectangles(Machine& pc, const void* frame, const Rect* changed, int count) {
  if (state.access != VesaAccess::Linear || state.bitsPerPixel <= 0 ||
      state.bitsPerPixel % 8 != 0) {
    return false;
  }
  const int64_t pixelBytes = state.bitsPerPixel / 8;
  const int64_t lineBytes = state.bytesPerLine;
  const int64_t rows = lineBytes > 0 ? state.frameBytes / lineBytes : 0;
  // Columns come from the line length in bytes, so padding to the right of the visible pixels
  // counts as part of a row.
  const int64_t columns = lineBytes / pixelBytes;
  const uint8_t* from = static_cast<const uint8_t*>(frame);
  for (int i = 0; i < count; ++i) {
    const Rect& r = changed[i];
    // Rectangle sides are inclusive, so with 640 columns a right side of 700 becomes 639 and a
    // left side of -5 becomes 0.
    const int64_t left = r.left < 0 ? 0 : r.left, right = r.right < columns ? r.right : columns - 1;
    const int64_t top = r.top < 0 ? 0 : r.top, bottom = r.bottom < rows ? r.bottom : rows - 1;
    if (right < left || bottom < top) continue;
    const uint32_t length = static_cast<uint32_t>((right - left + 1) * pixelBytes);
    for (int64_t y = top; y <= bottom; ++y) {
      // One offset serves both source and destination: the frame must use the mode's own bytes per
      // line.
      const uint32_t at = static_cast<uint32_t>(y * lineBytes + left * pixelBytes);
      pc.CopyToLinear(state.lfbAddress + at, from + at, length);
    }
  }
  return true;
}
}  // namespace

const VesaState& Vesa() {
  return state;
}

int VesaInit(Machine& pc) {
  if (state.initialised) return 1;
  state.lowBuffer = nullptr;
  state.lowBufferAddress = 0;
  state.savedMode = state.currentMode = 0;
  ForgetMode();
  // Set before anything can fail, because VesaShutdown returns at once unless this is set, and the
  // failure paths below rely on it to clean up.
  state.initialised = 1;

  uint16_t segment = 0, selector = 0;
  if (!pc.DpmiAllocateDosMemory(kLowParagraphs, &segment, &selector)) {
    pc.Con().Printf(" \xFE Vesa init error: Can't allocate low memory!\n");
    VesaShutdown(pc);
    return 0;
  }
  uint8_t* block = pc.Conventional() + static_cast<uint32_t>(segment) * 16;
  // The selector is kept in the block's first two bytes, just below lowBuffer, where VesaShutdown
  // reads it back to free the block.
  PutU16(block, selector);
  state.lowBuffer = block + 2;
  state.lowBufferAddress = static_cast<uint32_t>(segment) * 16 + 2;

  std::memset(state.controllerInfo, 0, sizeof(state.controllerInfo));
  // This signature asks the driver for VBE 2.0 information; a working driver overwrites it with
  // "VESA", which is checked after the call.
  std::memcpy(state.controllerInfo, "VBE2", 4);
  std::memcpy(state.lowBuffer, state.controllerInfo, sizeof(state.controllerInfo));
  RealModeRegs regs;
  regs.set_ax(0x4F00);
  PointAtLow(regs, 0);
  regs = CallVbe(pc, regs);
  bool found = regs.ax() == 0x004F;
  if (found) {
    std::memcpy(state.controllerInfo, state.lowBuffer, sizeof(state.controllerInfo));
    found = std::memcmp(state.controllerInfo, "VESA", 4) == 0;
  }
  if (!found) {
    pc.Con().Printf(" \xFE Can't find VESA driver. Please install VESA 1.2 or later.\n");
    VesaShutdown(pc);
    return 0;
  }
  // The version is binary-coded, major in the high byte: 0x0102 is 1.2.
  if (GetU16(state.controllerInfo + 4) < 0x0102) {
    pc.Con().Printf(" \xFE VESA driver too old. Please install VESA 1.2 or later.\n");
    VesaShutdown(pc);
    return 0;
  }

  // The VBE's list is read where it lies (ROM, or inside the block just fetched); the mode
  // queries write to lowBuffer + 1024, so they never overwrite it. A list running off the
  // end of the first megabyte ends there.
  uint32_t at = static_cast<uint32_t>(GetU16(state.controllerInfo + 16)) * 16 +
                GetU16(state.controllerInfo + 14);
  int used = 0;
  AppendMode(&used, 0xFFFF);
  for (; at + 2 <= Machine::kConventionalBytes; at += 2) {
    uint16_t mode = GetU16(pc.Conventional() + at);
    if (mode == 0xFFFF) break;
    // Running out of memory ends the search but not the start-up; the modes listed so far remain
    // usable.
    if (VesaQueryMode(pc, mode) && !AppendMode(&used, mode)) break;
  }

  regs = RealModeRegs{};
  regs.set_ax(0x4F03);
  regs = CallVbe(pc, regs);
  // The mode to return to at shutdown, or 0 if the driver will not tell. While currentMode equals
  // it, VesaSetMode takes it that no other mode is on show and prints its errors.
  state.savedMode = regs.ax() == 0x004F ? regs.bx() : 0;
  state.currentMode = state.savedMode;
  return 1;
}

// Leaves the mode's details in state.modeInfo, replacing those of the previous query.
int VesaQueryMode(Machine& pc, int mode) {
  if (!state.lowBuffer) return 0;
  RealModeRegs regs;
  regs.set_ax(0x4F01);
  regs.set_cx(static_cast<uint16_t>(mode));
  PointAtLow(regs, kModeInfoOffset);
  if (CallVbe(pc, regs).ax() != 0x004F) return 0;
  std::memcpy(state.modeInfo, state.lowBuffer + kModeInfoOffset, sizeof(state.modeInfo));
  uint16_t attributes = GetU16(state.modeInfo + 0);
  uint8_t model = state.modeInfo[27];
  // All three attribute bits in 0x13 must be set: 0x9B passes, while 0x0F lacks the graphics bit
  // 0x10 and fails. Memory models 0 (text) and 1 (CGA) are refused; 4 (packed pixel) and 6 (direct
  // colour) pass.
  bool usable = (attributes & 0x13) == 0x13 && (model & 0x06) != 0;
  return usable ? 1 : 0;
}

int VesaSetMode(Machine& pc, int mode, int clear, DisplayMode* out) {
  if (!state.initialised) return 0;
  // Asking for the mode already current sets nothing, and `clear` then has no effect; just `out`
  // is filled in.
  if (state.currentMode != mode) {
    if (!ModeListed(mode)) {
      if (state.currentMode == state.savedMode) {
        pc.Con().Printf(" \xFE Mode VESA 0x%04x not avaiable.\n", static_cast<unsigned>(mode));
      }
      return 0;
    }
    // Queried again because modeInfo holds whichever mode was asked about last, and `info` points
    // straight into it.
    VesaQueryMode(pc, mode);
    const uint8_t* info = state.modeInfo;
    int request = mode;
    // Bit 14 asks for the linear frame buffer, bit 15 keeps video memory uncleared. Mode 0x111
    // with both becomes 0xC111.
    if (GetU16(info + 0) & 0x0080) request += 0x4000;
    if (clear == 0) request += 0x8000;
    if (!VbeSetMode(pc, request)) {
      if (state.currentMode == state.savedMode) {
        pc.Con().Printf(" \xFE VESA error. Can't set supported video mode.\n");
      }
      return 0;
    }
    state.currentMode = mode;
    // The new mode's screen holds no frame yet, so the next copy must be a whole one.
    state.copiedFrame = nullptr;
    state.xRes = GetU16(info + 18);
    state.yRes = GetU16(info + 20);
    state.bitsPerPixel = info[25];
    state.bytesPerLine = GetU16(info + 16);
    state.frameBytes = state.bytesPerLine * state.yRes;
    // The previous mode's mapping goes before lfbAddress is overwritten. Resetting access keeps it
    // from being freed twice.
    if (state.access == VesaAccess::Linear) {
      pc.DpmiFreePhysicalMapping(state.lfbAddress);
      state.access = VesaAccess::None;
    }
    uint32_t physBase = GetU32(info + 40);
    if (physBase != 0) {
      state.access = VesaAccess::Linear;
      uint32_t linear = 0;
      if (!pc.DpmiMapPhysical(physBase, static_cast<uint32_t>(state.frameBytes), &linear)) {
        VbeSetMode(pc, state.savedMode);
        // Puts access back to None, so VesaShutdown will not free a mapping that was never made.
        ForgetMode();
        state.currentMode = state.savedMode;
        pc.Con().Printf(" \xFE DPMI critical error! Can't get physical address mapping.\n");
        return 0;
      }
      state.lfbAddress = linear;
    } else {
      state.access = VesaAccess::Banked;
      state.windowSize = GetU16(info + 6);
      state.windowGranularity = GetU16(info + 4);
      if (info[2] & 0x05) {
        // Windows are given as real-mode segments: 0xA000 times 16 is address 0xA0000.
        state.window = 0;
        state.windowAddress = static_cast<uint32_t>(GetU16(info + 8)) * 16;
      } else {
        state.window = 1;
        state.windowAddress = static_cast<uint32_t>(GetU16(info + 10)) * 16;
      }
    }
  }
  if (out) {
    out->mode = state.currentMode;
    out->xRes = state.xRes;
    out->yRes = state.yRes;
    out->bitsPerPixel = state.bitsPerPixel;
    // A card reporting 0 bits per pixel would otherwise divide by zero here.
    out->pixelsPerLine = state.bitsPerPixel ? state.bytesPerLine * 8 / state.bitsPerPixel : 0;
    // Computed from the line length, pixelsPerLine can exceed xRes: 2048 bytes a line at 16 bits
    // is 1024 pixels, even in a 640-pixel mode.
    out->frameBytes = state.frameBytes;
  }
  return 1;
}

void VesaCopyToScreen(Machine& pc, const void* frame) {
  if (!state.initialised) return;
  CopyWholeFrame(pc, frame, false);
  pc.Retrace();
}

void VesaCopyChangesToScreen(Machine& pc, const void* frame, const Rect* changed, int count) {
  if (!state.initialised) return;
  // Rectangles will do only for the very buffer copied last, compared by address and not by
  // content, so the caller must list all that changed in it. A negative count forces a whole copy;
  // zero copies nothing when the frame is the same and access is linear. Banked modes leave
  // copiedFrame null and so get whole copies.
  if (count < 0 || frame != state.copiedFrame || !CopyRectangles(pc, frame, changed, count)) {
    CopyWholeFrame(pc, frame, true);
  }
  pc.Retrace();
}

void VesaShutdown(Machine& pc) {
  if (!state.initialised) return;
  if (state.access == VesaAccess::Linear) pc.DpmiFreePhysicalMapping(state.lfbAddress);
  if (state.currentMode != state.savedMode) VbeSetMode(pc, state.savedMode);
  if (state.lowBuffer) {
    // The selector must be read before lowBuffer is cleared, as it lies just below it.
    pc.DpmiFreeDosMemory(GetU16(state.lowBuffer - 2));
    state.lowBuffer = nullptr;
    state.lowBufferAddress = 0;
  }
  std::free(state.modeList);
  state.modeList = nullptr;
  // Zeroed along with the pointer, so that after another VesaInit AppendMode allocates afresh
  // instead of writing through null.
  state.modeListCapacity = 0;
  state.access = VesaAccess::None;
  state.copiedFrame = nullptr;
  state.initialised = 0;
}
