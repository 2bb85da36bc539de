// What the virtual PC needs from the world around it. The SDL host and the headless host
// (src/host/) implement it; the machine and its devices call it.
#pragma once

#include <cstdint>

class HostLink {
 public:
  virtual ~HostLink() = default;
  // The card entered a graphics mode (open the window) or went back to text mode (close it).
  virtual void VideoModeChanged(bool graphics, int width, int height) = 0;
  // The card's retrace: show this frame (RGB565, `pitch_px` pixels a row). The host also
  // paces the pass rate and feeds input to the machine's devices here.
  virtual void Present(const uint16_t* pixels, int width, int height, int pitch_px) = 0;
  // One turn of a busy wait: pump events and sleep a little (or move a virtual clock on).
  virtual void Idle() = 0;
  // Milliseconds since the program started.
  virtual uint32_t Milliseconds() = 0;
  // The user closed the window, pressed Ctrl+Q/Alt+F4, or the script is done.
  virtual bool CloseRequested() const = 0;
  // Put the terminal and the window back as they were (called on a fatal exit).
  virtual void EmergencyRestore() {}
};
