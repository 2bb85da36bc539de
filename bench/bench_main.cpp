// The benchmarks' main: as the library's own, except that a benchmark that could not run
// (no display, a window that would not open) makes the run fail instead of ending in
// success with the error in the table, so a figure that was never measured is never read
// as one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Counts the runs that failed and hands everything to the reporter the flags chose
// (--benchmark_format=console|json|csv), on the streams the library gave this one.
class FailureCounter : public benchmark::BenchmarkReporter {
 public:
  explicit FailureCounter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}
  bool ReportContext(const Context& context) override {
    shown_->SetOutputStream(&GetOutputStream());
    shown_->SetErrorStream(&GetErrorStream());
    return shown_->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) ++failed;
    }
    shown_->ReportRuns(runs);
  }
  void Finalize() override { shown_->Finalize(); }
  int failed = 0;

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> shown_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FailureCounter reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failed > 0) {
    std::fprintf(stderr, "%d benchmark(s) could not run\n", reporter.failed);
    return 1;
  }
  return 0;
}
