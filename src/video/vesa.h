// The VESA layer: finds the VBE through the DPMI host, lists the usable modes, sets a mode
// with a linear frame buffer or a banked window, copies whole frames to video memory and
// puts the saved mode back. One display, so one module-level VesaState.
//
// Failure modes: every failure prints its " ■ " message (code page 437) on the console after
// the previous mode is back and returns 0; nothing is left allocated by a failed VesaInit.
#pragma once

#include <cstdint>

#include "video/rect.h"

class Machine;

struct DisplayMode {
  int32_t mode;
  int32_t xRes;
  int32_t yRes;
  int32_t bitsPerPixel;
  int32_t pixelsPerLine;
  int32_t frameBytes;
};

enum class VesaAccess { None, Banked, Linear };

struct VesaState {
  int initialised = 0;
  uint8_t* lowBuffer = nullptr;   // host pointer into conventional memory
  uint32_t lowBufferAddress = 0;  // its real-mode linear address
  uint8_t controllerInfo[512] = {};
  uint8_t modeInfo[256] = {};
  uint16_t* modeList = nullptr;
  int modeListCapacity = 0;
  int savedMode = 0;
  int currentMode = 0;
  int xRes = 0, yRes = 0, bitsPerPixel = 0, bytesPerLine = 0;
  int frameBytes = 0;
  VesaAccess access = VesaAccess::None;
  uint32_t lfbAddress = 0;
  int window = 0;
  uint32_t windowAddress = 0;
  int windowSize = 0, windowGranularity = 0;
  // The frame last copied whole into the current mode: what video memory holds but for the
  // parts copied since (null when nothing is known).
  const void* copiedFrame = nullptr;
};

// The layer's state, for tests.
const VesaState& Vesa();

int VesaInit(Machine& pc);
int VesaQueryMode(Machine& pc, int mode);
int VesaSetMode(Machine& pc, int mode, int clear, DisplayMode* out);
void VesaCopyToScreen(Machine& pc, const void* frame);
// VesaCopyToScreen for a frame that differs from the one copied before only inside the
// `count` rectangles of `changed`: through a linear frame buffer only they are copied (none
// at all when count is 0), so a pass that changed nothing writes and compares nothing. The
// frame is copied whole when count < 0, when it is not the frame last copied whole into
// this mode, or through a banked window. The retrace follows either way. The frame must
// stay where it is and alive until the mode changes or VesaShutdown, and change only where
// it is passed here again: a card may show it from where it stands instead of copying it.
void VesaCopyChangesToScreen(Machine& pc, const void* frame, const Rect* changed, int count);
void VesaShutdown(Machine& pc);
