// Other programs run as children: the headless reader that draws a shelf's covers, the
// toolkit's commands run once per magazine of a shelf. Arguments go to the program as they
// are (no shell), standard input is /dev/null, and what the child prints goes to a file.
//
// Failure modes: a program that cannot be started reports status kNotStarted; a child
// ended by a signal reports 128 + the signal, as a shell does.
#pragma once

#include <string>
#include <vector>

constexpr int kNotStarted = 127;

// The running program's own file ("" when the system cannot say).
std::string OwnProgramPath();

// Children running at once, each with a caller's number.
class ChildPool {
 public:
  ChildPool() = default;
  ~ChildPool();  // waits for every child still running
  ChildPool(const ChildPool&) = delete;
  ChildPool& operator=(const ChildPool&) = delete;

  // Starts `args[0]` (a path, or a name looked up in PATH) with `args`; both standard
  // output and standard error go to `outputPath` (made or emptied), "" = /dev/null.
  // False (nothing started) when it cannot be.
  bool Start(int id, const std::vector<std::string>& args, const std::string& outputPath);
  // One child that ended: its number and status. `block`: wait for one; otherwise false
  // at once when none has ended yet. False too when none is running.
  bool Reap(bool block, int* id, int* status);
  int Running() const { return static_cast<int>(children_.size()); }

 private:
  struct Child {
    int pid;
    int id;
  };
  std::vector<Child> children_;
};

// Runs one program to its end and returns its status.
int RunChild(const std::vector<std::string>& args, const std::string& outputPath);

// A new folder only this user may enter, under $TMPDIR (else /tmp), for files passed
// between a program and its children; "" when none can be made.
std::string MakePrivateTempFolder(const std::string& prefix);

// Whether standard error is a terminal (where a progress line may be redrawn).
bool StandardErrorIsTerminal();

// How many processors this machine offers the program (at least 1).
int ProcessorCount();
