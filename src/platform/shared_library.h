// Libraries loaded while the program runs (the recording module, the sound system's own
// library): a name or a path in, its functions by name out. The library stays loaded for
// the rest of the run.
#pragma once

#include <string>

// What a library file's name ends in here: ".so" or ".dll".
extern const char kSharedLibrarySuffix[];

// The library at `path` (UTF-8), or null with `error` set to the system's reason.
// `shareSymbols`: its symbols serve libraries loaded after it (where the system has that).
void* OpenSharedLibrary(const std::string& path, bool shareSymbols, std::string* error);
// The function `name` of a library OpenSharedLibrary gave, or null.
void* SharedLibrarySymbol(void* library, const char* name);
