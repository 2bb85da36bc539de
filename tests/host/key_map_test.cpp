#include "host/key_map.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
  const char* name;
  SDL_Keycode key;
  uint16_t mod;
  bool repeat;
  KeyOutcome::Action action;
  bool extended;
  int code;
  bool swallowText;
};

constexpr auto B = KeyOutcome::Bytes;
constexpr auto N = KeyOutcome::None;

const KeyCase kCases[] = {
    // The keys the reader reads.
    {"F1", SDLK_F1, 0, false, B, true, 59, false},
    {"F5", SDLK_F5, 0, false, B, true, 63, false},
    {"F10", SDLK_F10, 0, false, B, true, 68, false},
    {"F11", SDLK_F11, 0, false, B, true, 133, false},
    {"F12", SDLK_F12, 0, false, B, true, 134, false},
    {"Up", SDLK_UP, 0, false, B, true, 72, false},
    {"Left", SDLK_LEFT, 0, false, B, true, 75, false},
    {"Right", SDLK_RIGHT, 0, false, B, true, 77, false},
    {"Down", SDLK_DOWN, 0, false, B, true, 80, false},
    {"Esc", SDLK_ESCAPE, 0, false, B, false, 27, false},
    {"Backspace", SDLK_BACKSPACE, 0, false, B, false, 8, false},
    {"Enter", SDLK_RETURN, 0, false, B, false, 13, false},
    {"PadEnter", SDLK_KP_ENTER, 0, false, B, false, 13, false},
    // Auto-repeat of a held key is a key each time, as the BIOS gave it.
    {"RepeatedRight", SDLK_RIGHT, 0, true, B, true, 77, false},
    {"RepeatedBackspace", SDLK_BACKSPACE, 0, true, B, false, 8, false},
    // Shift does not change the arrows; it does change the function keys, as on a PC.
    {"ShiftUp", SDLK_UP, KMOD_LSHIFT, false, B, true, 72, false},
    {"ShiftF1", SDLK_F1, KMOD_RSHIFT, false, B, true, 84, false},
    {"CtrlF1", SDLK_F1, KMOD_LCTRL, false, B, true, 94, true},
    {"AltF1", SDLK_F1, KMOD_LALT, false, B, true, 104, true},
    {"CtrlRight", SDLK_RIGHT, KMOD_RCTRL, false, B, true, 116, true},
    {"CtrlA", SDLK_a, KMOD_LCTRL, false, B, false, 1, true},
    {"AltX", SDLK_x, KMOD_LALT, false, B, true, 45, true},
    // The numeric pad's arrows with Num Lock off; with it on they type digits.
    {"PadUpNoNumLock", SDLK_KP_8, 0, false, B, true, 72, false},
    {"PadEightNumLock", SDLK_KP_8, KMOD_NUM, false, N, false, 0, false},
    // Printable keys: their byte comes with the text input.
    {"LetterA", SDLK_a, 0, false, N, false, 0, false},
    {"Space", SDLK_SPACE, 0, false, N, false, 0, false},
    {"ShiftA", SDLK_a, KMOD_LSHIFT, false, N, false, 0, false},
    {"AltDigit", SDLK_1, KMOD_LALT, false, N, false, 0, true},
    {"AltGrLetter", SDLK_q, KMOD_RALT | KMOD_MODE, false, N, false, 0, false},
    // The port's hotkeys: nothing reaches the buffer, repeats do nothing.
    {"LeftAltEnter", SDLK_RETURN, KMOD_LALT, false, KeyOutcome::ToggleFullscreen, false, 0, true},
    {"RightAltEnter", SDLK_RETURN, KMOD_RALT, false, KeyOutcome::ToggleFullscreen, false, 0, true},
    {"AltPadEnter", SDLK_KP_ENTER, KMOD_LALT, false, KeyOutcome::ToggleFullscreen, false, 0, true},
    {"AltEnterRepeat", SDLK_RETURN, KMOD_LALT, true, N, false, 0, true},
    {"AltS", SDLK_s, KMOD_LALT, false, KeyOutcome::Screenshot, false, 0, true},
    {"AltSRepeat", SDLK_s, KMOD_RALT, true, N, false, 0, true},
    {"AltR", SDLK_r, KMOD_LALT, false, KeyOutcome::Record, false, 0, true},
    {"AltRRepeat", SDLK_r, KMOD_RALT, true, N, false, 0, true},
    {"AltF4", SDLK_F4, KMOD_LALT, false, KeyOutcome::Close, false, 0, true},
    {"CtrlQ", SDLK_q, KMOD_LCTRL, false, KeyOutcome::Close, false, 0, true},
    {"CtrlShiftQ", SDLK_q, KMOD_RCTRL | KMOD_LSHIFT, false, KeyOutcome::Close, false, 0, true},
    // Bare keys are never hotkeys.
    {"BareS", SDLK_s, 0, false, N, false, 0, false},
    {"BareQ", SDLK_q, 0, false, N, false, 0, false},
    {"BareF4", SDLK_F4, 0, false, B, true, 62, false},
    {"Unknown", SDLK_PRINTSCREEN, 0, false, N, false, 0, false},
};

TEST(KeyMap, KeyDownTable) {
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyOutcome o = MapKeyDown(c.key, c.mod, c.repeat);
    EXPECT_EQ(o.action, c.action);
    EXPECT_EQ(o.swallowText, c.swallowText);
    if (c.action == KeyOutcome::Bytes) {
      EXPECT_EQ(o.extended, c.extended);
      EXPECT_EQ(o.code, c.code);
    }
  }
}

TEST(KeyMap, TextInputKeepsPrintableAscii) {
  EXPECT_EQ(MapTextInput("a"), "a");
  EXPECT_EQ(MapTextInput(" "), " ");
  EXPECT_EQ(MapTextInput("Hi~"), "Hi~");
  EXPECT_EQ(MapTextInput("\xC3\xA9"), "");  // é has no byte here
  EXPECT_EQ(MapTextInput("a\xE2\x82\xAC"
                         "b"),
            "ab");
  EXPECT_EQ(MapTextInput("\x7F\t"), "");
  EXPECT_EQ(MapTextInput(""), "");
}

}  // namespace
