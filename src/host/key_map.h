// From SDL key presses to what a DOS program finds in its keyboard buffer, and the port's
// own hotkeys, as pure functions so they can be checked without a window.
//
// Extended keys come as 0 and the scan code the PC BIOS gives them, with the codes it gives
// for Shift, Ctrl and Alt held; ASCII keys come from text input (printable characters) or
// from the key itself (Esc, Backspace, Enter, Ctrl+letter). The hotkeys (Alt+Enter, Alt+S,
// Alt+R, Alt+F4, Ctrl+Q) put nothing in the buffer, and neither do their auto-repeats.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <string>

struct KeyOutcome {
  enum Action { None, Bytes, ToggleFullscreen, Screenshot, Record, Close } action = None;
  bool extended = false;  // Bytes: 0 then `code`; otherwise `code` alone
  uint8_t code = 0;
  // The text input this press brings with it is not a key of its own (modifier held).
  bool swallowText = false;
};

// One SDL_KEYDOWN: its keycode, the modifiers at that moment and whether it is an
// auto-repeat. Printable keys without Ctrl or Alt give None: their bytes come from text input.
KeyOutcome MapKeyDown(SDL_Keycode key, uint16_t mod, bool repeat);

// One SDL_TEXTINPUT: the printable ASCII characters in it, in order; other characters have
// no byte in the reader's world and are dropped.
std::string MapTextInput(const char* utf8);
