// A program run beside this one for as long as it likes, as the preview runs the reader:
// started with its own arguments (no shell between; its output is this program's), asked
// things by signal, stopped. child_process.h runs children to their end instead.
//
// Failure modes: Start returns false with `error` when the program cannot be started.
#pragma once

#include <string>
#include <vector>

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // stops it, should it still run
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Start(const std::vector<std::string>& argv, std::string* error);
  // False once it has ended; its exit status is then in Status() (128 + N for signal N).
  bool Running();
  int Status() const { return status_; }
  // SIGUSR1: for the reader, "the magazine was rebuilt" (platform/reload_signal.h).
  void Nudge();
  // SIGTERM, then waits for it to end.
  void Stop();

 private:
  int pid_ = -1;
  int status_ = 0;
};
