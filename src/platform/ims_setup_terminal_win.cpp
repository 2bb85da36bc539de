// The terminal side of the sound set-up screen in a Windows console: the console's modes
// switched for single keys and ANSI drawing, keys read as key events, Ctrl+C and Ctrl+Break
// as Esc is, and a console closed under the screen puts the modes back before the process
// ends, as a hang-up does on a terminal.
#include <io.h>
#include <windows.h>

#include <string>

#include "platform/ims.h"
#include "platform/ims_setup_screen.h"
#include "platform/machine.h"

namespace {

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l";
constexpr char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";

// The console as it was before the screen, kept so that every way out can put it back.
struct SavedConsole {
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  DWORD inMode = 0;
  DWORD outMode = 0;
  bool active = false;
};
SavedConsole g_saved;

HANDLE ConsoleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

void WriteAll(HANDLE out, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    if (!WriteFile(out, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) ||
        n == 0)
      return;
    done += n;
  }
}

// Also called from the console's control handler, on a thread of its own.
void RestoreConsole() {
  if (!g_saved.active) return;
  g_saved.active = false;
  WriteAll(g_saved.out, kLeaveScreen);
  SetConsoleMode(g_saved.in, g_saved.inMode);
  SetConsoleMode(g_saved.out, g_saved.outMode);
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  // Ctrl+C arrives as a key while input is not processed; Ctrl+Break, a close, a log-off
  // or a shutdown end the process once the console is back.
  RestoreConsole();
  return FALSE;
}

bool EnterConsoleMode(HANDLE in, HANDLE out, Machine* machine) {
  SavedConsole saved{in, out, 0, 0, true};
  if (!GetConsoleMode(in, &saved.inMode) || !GetConsoleMode(out, &saved.outMode)) return false;
  if (machine) machine->AddEmergencyShutdown([] { RestoreConsole(); });
  g_saved = saved;
  const DWORD rawIn = saved.inMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                         ENABLE_PROCESSED_INPUT);
  if (!SetConsoleMode(in, rawIn) || !SetConsoleMode(out, saved.outMode | ENABLE_PROCESSED_OUTPUT |
                                                             ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    RestoreConsole();
    return false;
  }
  return true;
}

// Reads one key press; false when the input ended.
bool ReadKey(HANDLE in, SetupKey* key) {
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(in, &record, 1, &count) || count == 0) return false;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    switch (k.wVirtualKeyCode) {
      case VK_UP:
        *key = SetupKey::kUp;
        return true;
      case VK_DOWN:
        *key = SetupKey::kDown;
        return true;
      case VK_LEFT:
        *key = SetupKey::kLeft;
        return true;
      case VK_RIGHT:
        *key = SetupKey::kRight;
        return true;
      case VK_RETURN:
        *key = SetupKey::kEnter;
        return true;
      case VK_ESCAPE:
        *key = SetupKey::kEscape;
        return true;
      case VK_SHIFT:
      case VK_CONTROL:
      case VK_MENU:
        continue;
      default:
        *key = k.uChar.UnicodeChar == 3 ? SetupKey::kEscape : SetupKey::kOther;
        return true;
    }
  }
}

}  // namespace

bool ImsTerminalIsInteractive() {
  return IsConsole(ConsoleOf(0)) && IsConsole(ConsoleOf(1));
}

int RunSetupScreen(int inFd, int outFd, SetupModel& model, Machine* machine) {
  const HANDLE in = ConsoleOf(inFd);
  const HANDLE out = ConsoleOf(outFd);
  if (!IsConsole(in) || !IsConsole(out)) return 0;
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
  if (!EnterConsoleMode(in, out, machine)) {
    SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
    return 0;
  }
  // The screen draws on the alternate screen so the console looks as before once it ends.
  WriteAll(out, kEnterScreen);
  int result = 0;
  for (;;) {
    WriteAll(out, DrawSetupScreen(model));
    SetupKey key;
    if (!ReadKey(in, &key)) break;
    const SetupAction action = ApplySetupKey(model, key);
    if (action == SetupAction::kStart) {
      result = 1;
      break;
    }
    if (action == SetupAction::kQuit) break;
  }
  RestoreConsole();
  SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
  return result;
}
