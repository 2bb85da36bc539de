/*
 * Asks Windows for the program's full path and returns its folder as UTF-8.
 */
#include <windows.h>

#include <string>

#include "platform/program_location.h"
#include "platform/windows_text.h"

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    // A truncated path returns n equal to the buffer size, so only a smaller n is complete.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "" : Utf8OfWide(path.substr(0, slash));
}
