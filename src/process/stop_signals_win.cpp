// The stop signals on Windows: the console's Ctrl+C and Ctrl+Break are SIGINT, closing the
// console (or logging off, shutting down) SIGHUP. They are remembered as the signals are
// on Linux; a close gives the run a few seconds to finish what it writes, as Windows waits
// for the handler before it ends the process. A child shares the console and so hears the
// same keys itself.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "process/stop_signals.h"
#include "process/windows_spawn.h"

namespace {

constexpr int kHangUp = 1;  // SIGHUP's number, which Windows' C runtime does not name

std::atomic<int> g_caught{0};
std::atomic<bool> g_ending{false};
int g_installed = 0;

BOOL WINAPI OnControl(DWORD event) {
  const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : kHangUp;
  int none = 0;
  g_caught.compare_exchange_strong(none, signal);
  if (signal == kHangUp) {
    // The process ends when this returns: the run gets its few seconds to end first.
    for (int i = 0; i < 45 && !g_ending.load(); ++i) Sleep(100);
  }
  return TRUE;
}

}  // namespace

StopSignals::StopSignals() {
  if (g_installed++ == 0) SetConsoleCtrlHandler(&OnControl, TRUE);
}

StopSignals::~StopSignals() {
  if (--g_installed == 0) SetConsoleCtrlHandler(&OnControl, FALSE);
}

int StopSignals::Caught() {
  return g_caught.load();
}

std::string StopSignals::Name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case kHangUp:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

void EndBySignal(int signal) {
  g_ending = true;
  // The code a console program ended by Ctrl+C has.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

ProgramEnd RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath) {
  ProgramEnd end;
  StopSignals stop;
  const HANDLE process = StartProgram(argv, stdoutPath, stdoutPath.empty(), false);
  if (!process) return end;
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  end.started = true;
  if (code == STATUS_CONTROL_C_EXIT)
    end.signal = SIGINT;
  else
    end.exitStatus = static_cast<int>(code);
  return end;
}
