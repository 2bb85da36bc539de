// check, export and tour given a shelf where they take a magazine: the command runs once
// per magazine, each in a process of its own (-j N at once, default one per processor),
// with one progress line on a terminal and a table at the end of those that failed and why.
// The toolkit holds only the list of magazines and one line per failure, so memory is
// bounded by the jobs, not by the shelf's size.
//
// export SHELF OUT writes OUT/<magazine's path under the shelf>/; tour SHELF OUT writes
// OUT/<path>.mp4 (OUT's own extension, .webm or .mkv, is taken instead when it has one).
//
// Failure modes: a magazine whose command fails is a row of the table (its exit status and
// the last line it printed); the batch then ends with status 1. An output folder that
// cannot be made, or a link where one of its folders goes, fails that magazine alone.
#pragma once

#include <string>
#include <vector>

struct BatchCommand {
  const char* name;                       // "check", "export", "tour"
  std::vector<std::string> valueOptions;  // options that take a value ("--web")
  bool output = false;                    // the second plain argument is where results go
  bool outputIsFile = false;              // tour: OUT names a video, per magazine a file
};

class ShelfBatch {
 public:
  // Reads -j N (or --jobs N) out of the arguments and looks at the magazine argument.
  ShelfBatch(const BatchCommand& command, int argc, char** argv);
  // True when the magazine argument is a shelf: Run then does the whole command.
  bool IsShelf() const { return shelf_; }
  // A usage problem found (a bad -j); the status to return, else 0.
  int UsageProblem() const { return usage_; }
  int Run();
  // The arguments without -j, for a command run on one magazine.
  int Argc() const { return static_cast<int>(plainArgv_.size()) - 1; }
  char** Argv() { return plainArgv_.data(); }

 private:
  BatchCommand command_;
  std::vector<std::string> args_;  // without -j N, argv[0] (the command) first
  std::vector<char*> plainArgv_;
  int jobs_ = 0;
  bool shelf_ = false;
  int usage_ = 0;
  size_t pathAt_ = 0, outAt_ = 0;  // where the magazine and the output are in args_
};
