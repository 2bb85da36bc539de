// The headless host's script parser on any text.
#include <cstdint>
#include <string>
#include <vector>

#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptEvent> events;
  std::string error;
  if (!ParseScript(text, "fuzz.txt", &events, &error)) {
    // A refused script names the file and a line, and leaves the events as they were.
    if (error.rfind("fuzz.txt:", 0) != 0 || !events.empty()) __builtin_trap();
  } else {
    for (const ScriptEvent& e : events) {
      if (e.frame < 1 || e.line < 1) __builtin_trap();
    }
  }
  return 0;
}
