/*
 * Wraps dlopen and dlsym; no handle is closed here, so looked-up symbols stay valid.
 */
#include <dlfcn.h>

#include "platform/shared_library.h"

const char kSharedLibrarySuffix[] = ".so";

void* OpenSharedLibrary(const std::string& path, bool shareSymbols, std::string* error) {
  // RTLD_NOW makes an unresolved function fail here instead of at its first call.
  void* library = dlopen(path.c_str(), RTLD_NOW | (shareSymbols ? RTLD_GLOBAL : RTLD_LOCAL));
  if (!library && error) {
    const char* why = dlerror();
    *error = why ? why : path;
  }
  return library;
}

void* SharedLibrarySymbol(void* library, const char* name) {
  return dlsym(library, name);
}
