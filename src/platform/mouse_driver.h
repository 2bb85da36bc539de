// The mouse driver on int 33h: the functions the reader calls (0000h reset, 0003h position
// and buttons, 0004h set position, 0007h/0008h ranges, 000Fh mickey ratio), fed by the host
// with the pointer's place on the 640x480 screen and the button state.
//
// The pointer is absolute: the host says where the OS pointer is over the picture, so the
// mickey ratio is kept (and reported back to nobody) but never scales a position. Every
// position, whether set by 0004h or by the host, is clamped to the ranges in force.
//
// Buttons are latched, as a hardware driver counts presses between reads: a press since
// the last 0003h read is reported down on that read and its release on the next, so a tap
// that starts and ends between two reads (a touchpad tap, a synthetic click) is still one
// click. A button held across reads stays down; a second press before the first was seen
// released is shown as up, then down again.
//
// Configured absent, the driver installs nothing: int 33h then returns the registers as
// they went in, which a caller that zeroed AX reads as "no driver".
#pragma once

#include <cstdint>

#include "platform/realmode_regs.h"

class Machine;

class MouseDriver {
 public:
  static constexpr int kButtonLeft = 1;
  static constexpr int kButtonRight = 2;

  explicit MouseDriver(Machine& pc, bool present = true);
  MouseDriver(const MouseDriver&) = delete;
  MouseDriver& operator=(const MouseDriver&) = delete;

  bool Present() const { return present_; }

  // --- fed by the host -------------------------------------------------------------------
  // The OS pointer moved to (x, y) in 640x480 screen pixels.
  void SetHardwarePosition(int x, int y);
  // Button bits: bit 0 left, bit 1 right.
  void SetButtons(int bits);
  // While held, the driver's own set-up (0000h, 0004h) leaves a position the host has given
  // alone. A script that moves the pointer for the very first frame uses it: the reader's
  // reset and set-up calls come after the host applied that move but before the frame.
  void HoldHardwarePosition(bool hold) { hold_ = hold; }

  // --- state, for tests and the hosts ----------------------------------------------------
  int X() const { return x_; }
  int Y() const { return y_; }
  int Buttons() const { return buttons_; }  // as the host last set them, not as reported
  int MinX() const { return minX_; }
  int MaxX() const { return maxX_; }
  int MinY() const { return minY_; }
  int MaxY() const { return maxY_; }
  int MickeysX() const { return mickeysX_; }
  int MickeysY() const { return mickeysY_; }

  // The int 33h entry point.
  void Handle(RealModeRegs& regs);

 private:
  void Reset();
  void SetPosition(int x, int y);
  void Clamp();
  int ReportButtons();

  // One button's latch. `shown` is what the last read reported; `seen` says the press now
  // held has been reported; `taps` counts presses released before any read showed them.
  struct Latch {
    bool shown = false;
    bool seen = false;
    int taps = 0;
  };
  static constexpr int kMaxTaps = 3;  // more taps than this between two reads are one burst
  Latch latches_[2];

  bool present_;
  bool hold_ = false;
  bool hostPositioned_ = false;
  int x_ = 0, y_ = 0;
  int buttons_ = 0;
  int minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 479;
  int mickeysX_ = 8, mickeysY_ = 16;
};
