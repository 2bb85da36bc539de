#include "platform/mouse_driver.h"

#include <algorithm>
#include <utility>

#include "platform/machine.h"

namespace {
// The screen the reader runs in; a driver reset takes the whole of it as its range, as a
// driver does after the mode was set.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

int Signed16(uint16_t v) {
  return static_cast<int16_t>(v);
}
}  // namespace

MouseDriver::MouseDriver(Machine& pc, bool present) : present_(present) {
  Reset();
  if (present_) {
    pc.InstallInterrupt(0x33, [this](RealModeRegs& regs) { Handle(regs); });
  }
}

void MouseDriver::Reset() {
  minX_ = 0;
  maxX_ = kScreenWidth - 1;
  minY_ = 0;
  maxY_ = kScreenHeight - 1;
  mickeysX_ = 8;
  mickeysY_ = 16;
  // A reset forgets presses not yet read; a button held through it is reported held.
  for (Latch& latch : latches_) latch.taps = 0;
  if (!(hold_ && hostPositioned_)) {
    x_ = (minX_ + maxX_ + 1) / 2;
    y_ = (minY_ + maxY_ + 1) / 2;
  }
  Clamp();
}

void MouseDriver::SetButtons(int bits) {
  bits &= 3;
  for (int b = 0; b < 2; ++b) {
    int bit = 1 << b;
    Latch& latch = latches_[b];
    if ((bits & bit) && !(buttons_ & bit)) {
      latch.seen = false;
    } else if (!(bits & bit) && (buttons_ & bit) && !latch.seen) {
      latch.taps = std::min(latch.taps + 1, kMaxTaps);
    }
  }
  buttons_ = bits;
}

// What one status read reports, moving each latch on.
int MouseDriver::ReportButtons() {
  int bits = 0;
  for (int b = 0; b < 2; ++b) {
    Latch& latch = latches_[b];
    bool held = (buttons_ >> b) & 1;
    bool down;
    if (latch.shown) {
      // After a reported press: still the same press, or an up between two presses.
      down = held && latch.seen;
    } else if (latch.taps > 0) {
      --latch.taps;
      down = true;
    } else {
      down = held;
      if (held) latch.seen = true;
    }
    latch.shown = down;
    if (down) bits |= 1 << b;
  }
  return bits;
}

void MouseDriver::SetHardwarePosition(int x, int y) {
  hostPositioned_ = true;
  x_ = x;
  y_ = y;
  Clamp();
}

void MouseDriver::SetPosition(int x, int y) {
  if (hold_ && hostPositioned_) return;
  x_ = x;
  y_ = y;
  Clamp();
}

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, minX_, maxX_);
  y_ = std::clamp(y_, minY_, maxY_);
}

void MouseDriver::Handle(RealModeRegs& regs) {
  switch (regs.ax()) {
    case 0x0000:
      Reset();
      regs.set_ax(0xFFFF);
      regs.set_bx(2);
      break;
    case 0x0003:
      regs.set_bx(static_cast<uint16_t>(ReportButtons()));
      regs.set_cx(static_cast<uint16_t>(x_));
      regs.set_dx(static_cast<uint16_t>(y_));
      break;
    case 0x0004:
      SetPosition(Signed16(regs.cx()), Signed16(regs.dx()));
      break;
    case 0x0007:
    case 0x0008: {
      // A driver takes the two limits in either order.
      int a = Signed16(regs.cx()), b = Signed16(regs.dx());
      if (a > b) std::swap(a, b);
      if (regs.ax() == 0x0007) {
        minX_ = a;
        maxX_ = b;
      } else {
        minY_ = a;
        maxY_ = b;
      }
      Clamp();
      break;
    }
    case 0x000F:
      mickeysX_ = regs.cx();
      mickeysY_ = regs.dx();
      break;
    default:
      break;  // functions the reader never calls answer nothing
  }
}
