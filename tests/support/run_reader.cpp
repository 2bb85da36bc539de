/*
 * Runs the built reader on a script and turns its binary shots into frames that tests can compare.
 * A run writes the script into a temporary folder, builds one quoted shell line and hands it to
 * the platform's RunCommand, which captures the output. The temporary folder is gone when the run
 * returns; a shot is read back afterwards by its own path.
 */
#include "run_reader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/shell_quote.h"
#include "test_magazine.h"

std::string ReaderBinary() {
  return std::string(VKMAG_BINARY_DIR) + "/vkmag" + kProgramSuffix;
}
std::string ToolBinary() {
  return std::string(VKMAG_BINARY_DIR) + "/vkmag-tool" + kProgramSuffix;
}

ReaderRun RunReaderHeadless(const std::string& magazine, const std::string& script,
                            const std::vector<std::string>& extraArgs) {
  std::string dir = MakeTempDir("vkmag-script");
  std::string scriptPath = dir + "/script.txt";
  WriteFile(scriptPath, Bytes(script.begin(), script.end()));
  std::string cmd = "SDL_AUDIODRIVER=dummy " + ShellQuote(ReaderBinary()) + " --headless --dir " +
                    ShellQuote(magazine) + " --script " + ShellQuote(scriptPath);
  for (const std::string& a : extraArgs) cmd += " " + ShellQuote(a);
  ReaderRun run = RunCommand(cmd);
  std::filesystem::remove_all(dir);
  return run;
}

bool ReadBtmFrame(const std::string& path, Frame* frame) {
  Bytes b = ReadFile(path);
  if (b.size() < 4) return false;
  frame->width = b[0] | (b[1] << 8);
  frame->height = b[2] | (b[3] << 8);
  size_t n = static_cast<size_t>(frame->width) * frame->height;
  // A 640x480 shot needs 4 + 2 * 307200 = 614404 bytes; a longer file passes. A short one returns
  // false with the frame's size already changed but its pixels untouched.
  if (b.size() < 4 + 2 * n) return false;
  frame->pixels.resize(n);
  for (size_t i = 0; i < n; ++i)
    frame->pixels[i] = static_cast<uint16_t>(b[4 + 2 * i] | (b[5 + 2 * i] << 8));
  return true;
}

std::string FirstDifference(const Frame& actual, const Frame& expected) {
  // at() finds a pixel by its own frame's width, so the sizes must agree before any pixel is
  // compared.
  if (actual.width != expected.width || actual.height != expected.height)
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
           " instead of " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x)
      if (actual.at(x, y) != expected.at(x, y)) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "first differing pixel (%d, %d): 0x%04X instead of 0x%04X",
                      x, y, actual.at(x, y), expected.at(x, y));
        return buf;
      }
  return "";
}
