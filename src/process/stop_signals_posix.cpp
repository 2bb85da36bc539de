/*
 * Catches the stop signals with a handler that remembers the first one and forwards them to a
 * running child. StopSignals objects may nest: a count makes the first install the handler and the
 * last put the old actions back. RunProgram holds one while it spawns and waits, and shares the
 * child's pid with the handler through g_child.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "process/stop_signals.h"

extern char** environ;

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Not set back to 0 here, so a later StopSignals still reports a signal caught under an earlier
// one.
volatile std::sig_atomic_t g_caught = 0;
std::atomic<pid_t> g_child{0};

void OnStop(int signal) {
  // After SIGINT then SIGTERM, Caught() stays SIGINT, while a running child is sent both.
  if (g_caught == 0) g_caught = signal;
  const pid_t child = g_child.load();
  if (child > 0) ::kill(child, signal);
}

struct Saved {
  struct sigaction actions[3];
};

void Install(Saved* saved) {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    ::sigaction(kStopSignals[i], nullptr, &saved->actions[i]);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (saved->actions[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kStopSignals[i], &action, nullptr);
  }
}

void Restore(const Saved& saved) {
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &saved.actions[i], nullptr);
}

Saved g_saved;
int g_installed = 0;

}  // namespace

StopSignals::StopSignals() {
  // A nested object must not install again: Install would save OnStop itself as the action to
  // restore.
  if (g_installed++ == 0) Install(&g_saved);
}

StopSignals::~StopSignals() {
  if (--g_installed == 0) Restore(g_saved);
}

int StopSignals::Caught() {
  return g_caught;
}

std::string StopSignals::Name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  // A blocked signal would only stay pending after raise, so it is unblocked first.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

ProgramEnd RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath) {
  ProgramEnd end;
  if (argv.empty()) return end;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdoutPath.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY, 0);
  // In place before the spawn, so a signal during the start is remembered. Caught signals return
  // to their default action in the child at exec.
  StopSignals stop;
  pid_t pid = 0;
  const bool search = argv[0].find('/') == std::string::npos;
  const int failed = search ? posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ)
                            : posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return end;
  // Stored before Caught() is read: a signal landing between the two reaches the child twice,
  // where the other order could lose it.
  g_child.store(pid);
  // A signal that came before the child was known is passed on now.
  if (StopSignals::Caught() != 0) ::kill(pid, StopSignals::Caught());
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  g_child.store(0);
  end.started = true;
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}
