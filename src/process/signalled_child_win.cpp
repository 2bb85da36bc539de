// A program run beside this one on Windows: started with CreateProcessW; nudged through the
// event the reader opens for it (platform/reload_signal_win.cpp), which does not exist
// before the reader listens, so an early nudge is lost as an ignored SIGUSR1 is; stopped
// by ending it, as Windows has no SIGTERM to ask a console program with.
#include <windows.h>

#include <cstring>
#include <map>

#include "process/signalled_child.h"
#include "process/windows_spawn.h"

namespace {

constexpr int kTerminated = 128 + 15;

std::map<int, HANDLE>& Handles() {
  static std::map<int, HANDLE> handles;
  return handles;
}

}  // namespace

ChildProcess::~ChildProcess() {
  Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, std::string* error) {
  const HANDLE process = StartProgram(argv, "", true, false);
  if (!process) {
    *error = (argv.empty() ? std::string("(nothing)") : argv[0]) + ": cannot be started";
    return false;
  }
  pid_ = static_cast<int>(GetProcessId(process));
  Handles()[pid_] = process;
  return true;
}

bool ChildProcess::Running() {
  if (pid_ < 0) return false;
  const HANDLE process = Handles()[pid_];
  if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) return true;
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  status_ = static_cast<int>(code);
  CloseHandle(process);
  Handles().erase(pid_);
  pid_ = -1;
  return false;
}

void ChildProcess::Nudge() {
  if (pid_ <= 0) return;
  const std::wstring name = L"Local\\vkmag-reload-" + std::to_wstring(pid_);
  const HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
  if (!event) return;
  SetEvent(event);
  CloseHandle(event);
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  const HANDLE process = Handles()[pid_];
  TerminateProcess(process, kTerminated);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  Handles().erase(pid_);
  pid_ = -1;
}
