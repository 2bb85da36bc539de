#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "process/signalled_child.h"

extern char** environ;

ChildProcess::~ChildProcess() {
  Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, std::string* error) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // Started with SIGUSR1 ignored, so a nudge that comes before the reader listens for it
  // is lost instead of ending it (an ignored signal stays ignored across exec).
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR1, &ignore, &before);
  int result = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  sigaction(SIGUSR1, &before, nullptr);
  if (result != 0) return *error = argv[0] + ": " + std::strerror(result), false;
  pid_ = pid;
  return true;
}

bool ChildProcess::Running() {
  if (pid_ < 0) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  if (done == pid_)
    status_ = WIFEXITED(status)     ? WEXITSTATUS(status)
              : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                    : 1;
  pid_ = -1;
  return false;
}

void ChildProcess::Nudge() {
  if (pid_ > 0) kill(pid_, SIGUSR1);
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}
