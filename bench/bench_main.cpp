// The benchmarks' main: as the library's own, except that a benchmark that could not run
// (no display, a window that would not open) makes the run fail instead of ending in
// success with the error in the table, so a figure that was never measured is never read
// as one.
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

class FailingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) ++failed;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  int failed = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FailingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failed > 0) {
    std::fprintf(stderr, "%d benchmark(s) could not run\n", reporter.failed);
    return 1;
  }
  return 0;
}
