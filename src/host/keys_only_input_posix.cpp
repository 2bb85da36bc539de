// X11's input method (and xkbcommon's, under Wayland) reads its compose sequences from the
// file XCOMPOSEFILE names before the user's own and the locale's: an empty file is no
// sequence at all. SDL opens the input method in the locale the environment names, and
// LC_ALL comes first there.
#include <cstdlib>

#include "host/keys_only_input.h"

namespace {

constexpr char kComposeFileVariable[] = "XCOMPOSEFILE";
constexpr char kLocaleVariable[] = "LC_ALL";

std::optional<std::string> Replace(const char* name, const char* value) {
  std::optional<std::string> before;
  if (const char* v = std::getenv(name)) before = v;
  setenv(name, value, 1);
  return before;
}

void Restore(const char* name, const std::optional<std::string>& before) {
  if (before) {
    setenv(name, before->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

KeysOnlyInputMethod::KeysOnlyInputMethod()
    : composeFile_(Replace(kComposeFileVariable, "/dev/null")),
      locale_(Replace(kLocaleVariable, "C")) {}

KeysOnlyInputMethod::~KeysOnlyInputMethod() {
  Restore(kLocaleVariable, locale_);
  Restore(kComposeFileVariable, composeFile_);
}
