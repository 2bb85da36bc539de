// Children on Windows: started with CreateProcessW (the argument words quoted for the
// child's own parsing), waited for by their process handles.
#include <io.h>
#include <windows.h>

#include <map>

#include "base/utf8_path.h"
#include "process/child_process.h"
#include "process/windows_spawn.h"

namespace {

// The handles of the pool's children by process id (the pool keeps only the ids).
std::map<int, HANDLE>& Handles() {
  static std::map<int, HANDLE> handles;
  return handles;
}

int StatusOf(HANDLE process) {
  DWORD code = kNotStarted;
  GetExitCodeProcess(process, &code);
  // Ctrl+C ends a console program with this code; a shell reports an interrupt so.
  return code == STATUS_CONTROL_C_EXIT ? 128 + 2 : static_cast<int>(code);
}

}  // namespace

std::string OwnProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    if (n < path.size()) return Utf8OfWide(path.substr(0, n));
    path.resize(path.size() * 2);
  }
}

ChildPool::~ChildPool() {
  int id = 0, status = 0;
  while (Reap(true, &id, &status)) {
  }
}

bool ChildPool::Start(int id, const std::vector<std::string>& args, const std::string& outputPath) {
  const HANDLE process = StartProgram(args, outputPath, false, true);
  if (!process) return false;
  const int pid = static_cast<int>(GetProcessId(process));
  Handles()[pid] = process;
  children_.push_back({pid, id});
  return true;
}

bool ChildPool::Reap(bool block, int* id, int* status) {
  while (!children_.empty()) {
    std::vector<HANDLE> waiting;
    for (const Child& c : children_) waiting.push_back(Handles()[c.pid]);
    // At most 64 handles to a wait; the rest are looked at on the next round.
    const DWORD count = static_cast<DWORD>(std::min<size_t>(waiting.size(), MAXIMUM_WAIT_OBJECTS));
    const DWORD done = WaitForMultipleObjects(count, waiting.data(), FALSE, block ? 50 : 0);
    if (done >= WAIT_OBJECT_0 && done < WAIT_OBJECT_0 + count) {
      const size_t i = done - WAIT_OBJECT_0;
      *id = children_[i].id;
      *status = StatusOf(waiting[i]);
      CloseHandle(waiting[i]);
      Handles().erase(children_[i].pid);
      children_.erase(children_.begin() + static_cast<long>(i));
      return true;
    }
    if (!block) return false;
  }
  return false;
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// In the user's own temporary folder, which only they (and administrators) may enter.
std::string MakePrivateTempFolder(const std::string& prefix) {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) return "";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string folder = Utf8OfWide(std::wstring(base, n)) + prefix + "-" +
                               std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(GetTickCount64() % 100000 + attempt);
    if (CreateDirectoryW(WideOf(folder).c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}
