#include "input/mouse.h"

#include "platform/machine.h"
#include "platform/realmode_regs.h"

namespace {
constexpr uint8_t kMouseInterrupt = 0x33;

// One driver call on a block the caller zeroed: AX, CX and DX are stored.
// DOS: every other field keeps what the previous call of the same operation left in it.
void Call(Machine& pc, RealModeRegs& regs, uint16_t ax) {
  regs.set_ax(ax);
  pc.DpmiSimulateRealModeInterrupt(kMouseInterrupt, regs);
}
void Call(Machine& pc, RealModeRegs& regs, uint16_t ax, uint16_t cx, uint16_t dx) {
  regs.set_cx(cx);
  regs.set_dx(dx);
  Call(pc, regs, ax);
}

// Button state transition for one poll: the click is the first poll that sees the button
// down after one that saw it up.
void Edge(int32_t& click, int32_t& down, bool pressed) {
  click = (pressed && !down) ? 1 : 0;
  down = pressed ? 1 : 0;
}
}  // namespace

uint16_t CMouse::SetUpDriver(bool stopWhenAbsent) {
  RealModeRegs regs{};
  Call(pc_, regs, 0x0000, 0, 0);
  uint16_t detected = regs.ax();
  if (detected == 0 && stopWhenAbsent) return 0;
  Call(pc_, regs, 0x0004, 250, 250);
  Call(pc_, regs, 0x0007, 0, 618);
  Call(pc_, regs, 0x0008, 0, 463);
  Call(pc_, regs, 0x000F, 8, 8);
  return detected;
}

int CMouse::Init() {
  if (SetUpDriver(true) == 0) {
    pc_.Con().Printf(" * Mouse not found... fatal error!\n");
    return 0;
  }
  x = 150;
  y = 150;
  leftClick = leftDown = rightClick = rightDown = 0;
  return 1;
}

void CMouse::Reinit() {
  SetUpDriver(false);
  x = 150;
  y = 150;
  leftClick = 0;
  rightClick = 0;
}

void CMouse::Poll() {
  RealModeRegs regs{};
  Call(pc_, regs, 0x0003);
  uint16_t buttons = regs.bx();
  x = regs.cx();
  y = regs.dx();
  Edge(leftClick, leftDown, (buttons & 1) != 0);
  Edge(rightClick, rightDown, (buttons & 2) != 0);
}

void CMouse::DiscardPresses() {
  RealModeRegs regs{};
  Call(pc_, regs, 0x0003);
}

void CMouse::Close() {
  RealModeRegs regs{};
  Call(pc_, regs, 0x0000);
}
