/*
 * Turns one key press into a KeyOutcome by trying cases in a fixed order: the hotkeys, then the
 * table of function and arrow keys, then the few control keys, then letters held with Alt or Ctrl.
 * A press that matches none of them yields no bytes, and a printable character then comes in
 * through MapTextInput. Nothing is kept between calls, so a result depends on the arguments alone.
 */
#include "host/key_map.h"

#include "platform/keyboard.h"

namespace {

// Scan codes of the PC BIOS for the keys with extended codes, plain and with a modifier.
struct ExtendedKey {
  SDL_Keycode key;
  uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_F1, kScanF1, 84, 94, 104},
    {SDLK_F2, kScanF2, 85, 95, 105},
    {SDLK_F3, kScanF3, 86, 96, 106},
    {SDLK_F4, kScanF4, 87, 97, 107},
    {SDLK_F5, kScanF5, 88, 98, 108},
    {SDLK_F6, kScanF6, 89, 99, 109},
    {SDLK_F7, kScanF7, 90, 100, 110},
    {SDLK_F8, kScanF8, 91, 101, 111},
    {SDLK_F9, kScanF9, 92, 102, 112},
    {SDLK_F10, kScanF10, 93, 103, 113},
    {SDLK_F11, kScanF11, 135, 137, 139},
    {SDLK_F12, kScanF12, 136, 138, 140},
    {SDLK_UP, kScanUp, kScanUp, 141, 152},
    {SDLK_DOWN, kScanDown, kScanDown, 145, 160},
    {SDLK_LEFT, kScanLeft, kScanLeft, 115, 155},
    {SDLK_RIGHT, kScanRight, kScanRight, 116, 157},
};

// The numeric pad's arrows, when Num Lock is off.
constexpr struct {
  SDL_Keycode key;
  SDL_Keycode arrow;
} kPadArrows[] = {
    {SDLK_KP_8, SDLK_UP}, {SDLK_KP_2, SDLK_DOWN}, {SDLK_KP_4, SDLK_LEFT}, {SDLK_KP_6, SDLK_RIGHT}};

// Alt+letter gives 0 and the letter key's scan code.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

KeyOutcome Ascii(uint8_t code, bool swallow) {
  KeyOutcome o;
  o.action = KeyOutcome::Bytes;
  o.code = code;
  o.swallowText = swallow;
  return o;
}

KeyOutcome Extended(uint8_t scan, bool swallow) {
  KeyOutcome o = Ascii(scan, swallow);
  o.extended = true;
  return o;
}

// A repeat still counts as the hotkey: it gives None but swallows its text, so holding Alt+S takes
// one screenshot and types no s.
KeyOutcome Hotkey(KeyOutcome::Action action, bool repeat) {
  KeyOutcome o;
  o.action = repeat ? KeyOutcome::None : action;
  o.swallowText = true;
  return o;
}

}  // namespace

KeyOutcome MapKeyDown(SDL_Keycode key, uint16_t mod, bool repeat) {
  // AltGr types characters of its own (it arrives as Mode, often with Ctrl or right Alt);
  // it is neither Alt nor Ctrl for us.
  const bool altGr = (mod & KMOD_MODE) != 0;
  // With AltGr both flags stay false, so such a press matches no hotkey and its text is not
  // swallowed.
  const bool alt = !altGr && (mod & KMOD_ALT) != 0;
  const bool ctrl = !altGr && (mod & KMOD_CTRL) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool modified = alt || ctrl;

  // The hotkeys go before the table, or Alt+F4 would come out as 0 and 107.
  if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
    return Hotkey(KeyOutcome::ToggleFullscreen, repeat);
  }
  if (alt && key == SDLK_s) return Hotkey(KeyOutcome::Screenshot, repeat);
  if (alt && key == SDLK_r) return Hotkey(KeyOutcome::Record, repeat);
  if (alt && key == SDLK_F4) return Hotkey(KeyOutcome::Close, repeat);
  if (ctrl && key == SDLK_q) return Hotkey(KeyOutcome::Close, repeat);

  if ((mod & KMOD_NUM) == 0) {
    for (const auto& pad : kPadArrows) {
      if (key == pad.key) key = pad.arrow;
    }
  }
  for (const ExtendedKey& k : kExtendedKeys) {
    if (key != k.key) continue;
    // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift: Ctrl+Shift+F1 gives 94.
    return Extended(alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain, modified);
  }
  switch (key) {
    case SDLK_ESCAPE:
      return alt ? Extended(1, true) : Ascii(kKeyEsc, modified);
    case SDLK_BACKSPACE:
      return alt ? Extended(14, true) : Ascii(ctrl ? 127 : kKeyBackspace, modified);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Ascii(ctrl ? 10 : kKeyEnter, modified);
    case SDLK_TAB:
      return alt ? KeyOutcome{} : Ascii(9, modified);
    default:
      break;
  }
  if (key >= SDLK_a && key <= SDLK_z) {
    int letter = static_cast<int>(key - SDLK_a);
    if (alt) return Extended(kLetterScan[letter], true);
    // Ctrl+C is letter 2 and gives byte 3. Alt is tested first, so Ctrl+Alt+C gives 0 and 46.
    if (ctrl) return Ascii(static_cast<uint8_t>(letter + 1), true);
  }
  KeyOutcome none;
  // Ctrl+5 has no byte here, and its text must not type a 5 either.
  none.swallowText = modified;
  return none;
}

std::string MapTextInput(const char* utf8) {
  std::string bytes;
  for (const char* p = utf8; p && *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so it drops out whole.
    if (c >= 0x20 && c < 0x7F) bytes.push_back(static_cast<char>(c));
  }
  return bytes;
}
