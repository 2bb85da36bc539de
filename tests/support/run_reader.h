// Runs the real reader binary headless on a magazine folder with a script, and reads back
// what it wrote: exit status, standard output, standard error, and its shots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReaderRun {
  int status = -1;
  std::string out;
  std::string err;
};

// `script` is the text of the script; extra arguments follow --headless.
ReaderRun RunReaderHeadless(const std::string& magazine, const std::string& script,
                            const std::vector<std::string>& extraArgs);
// Runs any command line (already quoted) and captures its output.
ReaderRun RunCommand(const std::string& command);
// The programs of this build (".exe" on Windows).
extern const char kProgramSuffix[];
std::string ReaderBinary();
std::string ToolBinary();

// A 640x480 RGB565 frame read from a .btm shot.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
  uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool operator==(const Frame& o) const = default;
};
bool ReadBtmFrame(const std::string& path, Frame* frame);
// Describes the first differing pixel, or "" when equal.
std::string FirstDifference(const Frame& actual, const Frame& expected);
