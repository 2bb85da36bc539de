// The mouse driver on int 33h: the functions the reader calls (0000h reset, 0003h position
// and buttons, 0004h set position, 0007h/0008h ranges, 000Fh mickey ratio), fed by the host
// with the pointer's place on the 640x480 screen and the button state.
//
// The pointer is absolute: the host says where the OS pointer is over the picture, so the
// mickey ratio is kept (and reported back to nobody) but never scales a position. Every
// position, whether set by 0004h or by the host, is clamped to the ranges in force.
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
  void SetButtons(int bits) { buttons_ = bits & 3; }
  // While held, the driver's own set-up (0000h, 0004h) leaves a position the host has given
  // alone. A script that moves the pointer for the very first frame uses it: the reader's
  // reset and set-up calls come after the host applied that move but before the frame.
  void HoldHardwarePosition(bool hold) { hold_ = hold; }

  // --- state, for tests and the hosts ----------------------------------------------------
  int X() const { return x_; }
  int Y() const { return y_; }
  int Buttons() const { return buttons_; }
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

  bool present_;
  bool hold_ = false;
  bool hostPositioned_ = false;
  int x_ = 0, y_ = 0;
  int buttons_ = 0;
  int minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 479;
  int mickeysX_ = 8, mickeysY_ = 16;
};
