// What a child pool and the machine's cores mean on every system that starts programs; the
// web build, which starts none, has its own answers.
#include "process/child_process.h"

#include <thread>

int RunChild(const std::vector<std::string>& args, const std::string& outputPath) {
  ChildPool pool;
  if (!pool.Start(0, args, outputPath)) return kNotStarted;
  int id = 0, status = kNotStarted;
  pool.Reap(true, &id, &status);
  return status;
}

int ProcessorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}
