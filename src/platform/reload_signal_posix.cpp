#include <csignal>

#include "platform/reload_signal.h"

#ifndef __EMSCRIPTEN__
#include <signal.h>
#endif

namespace {
volatile std::sig_atomic_t asked = 0;

#ifndef __EMSCRIPTEN__
// A page has no signals: nothing there asks for a reload.
void OnReload(int) {
  asked = 1;
}
#endif
}  // namespace

void ListenForReload() {
#ifndef __EMSCRIPTEN__
  struct sigaction action = {};
  action.sa_handler = OnReload;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
#endif
}

bool ReloadAsked() {
  if (!asked) return false;
  asked = 0;
  return true;
}
