// The polled mouse: the reader asks the int 33h driver once per pass where the pointer is
// and turns the button bits into click edges.
//
// Init: 1 when a driver answered; 0 when none did, after printing
//   " * Mouse not found... fatal error!" on the console (the record is then left as it was).
// Reinit: the same set-up without the test and without a message.
// Poll: one driver call; position and both click edges.
// DiscardPresses: one driver call whose answer is dropped (the record is left alone), so a
//   press the driver latched while nobody polled is used up; a button still held is seen on
//   the next Poll as before.
// Close: resets the driver and leaves the record alone.
// The results of the DPMI service and of every call but Init's reset are ignored.
#pragma once

#include <cstdint>

class Machine;

class CMouse {
 public:
  int32_t x = 0;
  int32_t y = 0;
  int32_t leftClick = 0;
  int32_t leftDown = 0;
  int32_t rightClick = 0;
  int32_t rightDown = 0;

  explicit CMouse(Machine& pc) : pc_(pc) {}

  int Init();
  void Reinit();
  void Poll();
  void DiscardPresses();
  void Close();

 private:
  // The five set-up calls on one block; returns AX of the reset. With `stopWhenAbsent`, a
  // reset that returns 0 ends the sequence there.
  uint16_t SetUpDriver(bool stopWhenAbsent);

  Machine& pc_;
};
