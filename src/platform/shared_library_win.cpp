#include <windows.h>

#include "platform/shared_library.h"
#include "platform/windows_text.h"

const char kSharedLibrarySuffix[] = ".dll";

void* OpenSharedLibrary(const std::string& path, bool, std::string* error) {
  // A name with no folder is looked for beside the program and in the system's folders,
  // never in the current folder.
  const DWORD search = path.find_first_of("/\\") == std::string::npos
                           ? LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                           : 0;
  HMODULE library = LoadLibraryExW(WideOf(path).c_str(), nullptr, search);
  if (!library && error) *error = path + ": " + SystemMessage(GetLastError());
  return reinterpret_cast<void*>(library);
}

void* SharedLibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
