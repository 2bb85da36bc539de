#include <windows.h>

#include "platform/process_console.h"

void PrepareConsole(bool closeWindowMadeForUs) {
  SetConsoleOutputCP(CP_UTF8);
  // Only this process on the console: no shell started it, the system made the window.
  DWORD processes[2];
  if (closeWindowMadeForUs && GetConsoleWindow() && GetConsoleProcessList(processes, 2) == 1)
    FreeConsole();
}
