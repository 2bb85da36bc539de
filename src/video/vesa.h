// The VESA layer: finds the VBE through the DPMI host, lists the usable modes, sets a mode
// with a linear frame buffer or a banked window, copies whole frames to video memory and
// puts the saved mode back. One display, so one module-level VesaState.
//
// Failure modes: every failure prints its " ■ " message (code page 437) on the console after
// the previous mode is back and returns 0; nothing is left allocated by a failed VesaInit.
#pragma once

#include <cstdint>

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
};

// The layer's state, for tests.
const VesaState& Vesa();

int VesaInit(Machine& pc);
int VesaQueryMode(Machine& pc, int mode);
int VesaSetMode(Machine& pc, int mode, int clear, DisplayMode* out);
void VesaCopyToScreen(Machine& pc, const void* frame);
void VesaShutdown(Machine& pc);
