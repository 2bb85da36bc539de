// Runs the real reader on a magazine folder the way the robustness tests need it: headless,
// LeakSanitizer told about the blocks the reader keeps on purpose (scripts/lsan.supp), and
// optionally under a prefix such as `prlimit --nofile=64`.
#pragma once

#include <string>
#include <vector>

#include "run_reader.h"

ReaderRun RunReaderRobust(const std::string& magazine, const std::string& script,
                          const std::vector<std::string>& args, const std::string& prefix = "");

// Crashes (status 128 + signal) and sanitizer reports, as one line for a failure message;
// "" when there is neither.
std::string CrashOrSanitizerReport(const ReaderRun& run);
