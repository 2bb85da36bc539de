// SIGINT, SIGTERM and SIGHUP asking a headless run to stop. While a StopSignals lives they
// are caught and remembered instead of ending the process, so the run can end as a script's
// end ends it, with what it was writing finished (a recording playable to its last frame);
// then the program ends by the same signal, as one that was never caught would have.
//
// A child program (the reader that `vkmag-tool tour` runs) is handed the signals the same
// way: RunProgram passes each one on and waits for the child to finish.
//
// Failure modes: RunProgram's answer has `started` false when the program cannot be
// started.
#pragma once

#include <string>
#include <vector>

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal caught, or 0.
  static int Caught();
  // "SIGINT", "SIGTERM", "SIGHUP" (or "signal N").
  static std::string Name(int signal);
};

// Ends the process by `signal`: its default action restored, then raised.
[[noreturn]] void EndBySignal(int signal);

struct ProgramEnd {
  bool started = false;
  int exitStatus = -1;  // when it exited
  int signal = 0;       // when a signal ended it
};

// Runs `argv` (argv[0] found on PATH when it holds no '/') with its standard output sent to
// `stdoutPath` ("" keeps ours), passing on SIGINT, SIGTERM and SIGHUP, and waits for it.
ProgramEnd RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath);
