// The preview's nudge on Windows, which has no SIGUSR1: an event named after this process,
// which `vkmag-tool preview` sets (process/signalled_child_win.cpp opens it by the same name).
#include <windows.h>

#include <string>

#include "platform/reload_signal.h"

namespace {

HANDLE g_event = nullptr;

}  // namespace

void ListenForReload() {
  if (g_event) return;
  const std::wstring name = L"Local\\vkmag-reload-" + std::to_wstring(GetCurrentProcessId());
  g_event = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
}

bool ReloadAsked() {
  return g_event && WaitForSingleObject(g_event, 0) == WAIT_OBJECT_0;
}
