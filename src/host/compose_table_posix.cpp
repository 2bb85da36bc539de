// X11's input method (and xkbcommon's, under Wayland) reads its compose sequences from the
// file XCOMPOSEFILE names before the user's own and the locale's: an empty file is no
// sequence at all.
#include <cstdlib>

#include "host/compose_table.h"

namespace {

constexpr char kComposeFileVariable[] = "XCOMPOSEFILE";

}  // namespace

ComposeTableLeftOut::ComposeTableLeftOut() {
  if (const char* value = std::getenv(kComposeFileVariable)) before_ = value;
  setenv(kComposeFileVariable, "/dev/null", 1);
}

ComposeTableLeftOut::~ComposeTableLeftOut() {
  if (before_) {
    setenv(kComposeFileVariable, before_->c_str(), 1);
  } else {
    unsetenv(kComposeFileVariable);
  }
}
