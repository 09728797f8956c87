/*
 * Collects benchmark timings and turns them into printed and saved result rows. While the cases
 * run, the reporter files each one's seconds in a map shared through measured(); once they are
 * done, main calls the registered summaries, which can look times up by case name and append rows
 * to the results file. Both shared containers are function-local statics, reached only through
 * their accessors. Environment variables choose the output and data paths.
 */
#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "base/large_array.h"
#include "base/worker_pool.h"

namespace tabulink_bench {
namespace {

std::map<std::string, double>& measured() {
  static std::map<std::string, double> seconds;
  return seconds;
}

// Built on first use, because onSummary() is called from static initializers of other source
// files, which may run before this file's own.
std::vector<std::function<void()>>& summaries() {
  static std::vector<std::function<void()>> list;
  return list;
}

// Prints as the console reporter does and keeps every case's time per iteration.
class CRecordingReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A skipped run leaves no entry, so secondsPerIteration() gives -1 for it; the check also
      // keeps the division below from a zero count.
      if (run.error_occurred || run.iterations == 0) continue;
      if (run.run_type == Run::RT_Aggregate) {
        // Aggregates follow their repetitions, so the median has the last word.
        if (run.aggregate_name == "median") {
          // The adjusted time is in the run's own unit, so it is scaled back to seconds: 250 in
          // microseconds is stored as 0.00025.
          measured()[caseName(run)] = run.GetAdjustedRealTime() * timeUnitSeconds(run.time_unit);
        }
      } else {
        // The accumulated time is already in seconds. Repetitions share one key, so each
        // overwrites the one before.
        measured()[caseName(run)] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

private:
  // "BM_Name" or "BM_Name/arguments", without the repetition suffixes.
  static std::string caseName(const Run& run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
  }

  static double timeUnitSeconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      case benchmark::kSecond: return 1.0;
    }
    return 1.0;
  }
};

std::string resultsPath() {
  const char* path = std::getenv("TABULINK_BENCH_RESULTS");
  return path != nullptr && *path != '\0' ? path : "bench/results.tsv";
}

}  // namespace

double secondsPerIteration(const std::string& caseName) {
  const auto found = measured().find(caseName);
  return found == measured().end() ? -1.0 : found->second;
}

void addRow(const std::string& name, double value, const std::string& unit, double reference, double ratio) {
  const std::filesystem::path path = resultsPath();
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  // Must be asked before the stream opens, since opening for append creates the file; later runs
  // then add rows under the one header.
  const bool fresh = !std::filesystem::exists(path);
  std::ofstream out(path, std::ios::app);
  if (fresh) out << "name\tvalue\tunit\treference\tratio\n";
  char line[512];
  std::snprintf(line, sizeof line, "%s\t%.6g\t%s\t%.6g\t%.3f\n", name.c_str(), value, unit.c_str(), reference, ratio);
  out << line;
  std::printf("  %-58s %12.4g %-8s ref %12.4g  ratio %.2f\n", name.c_str(), value, unit.c_str(), reference, ratio);
}

bool onSummary(std::function<void()> summary) {
  summaries().push_back(std::move(summary));
  return true;
}

std::string resultsFolder() {
  // Made absolute first, so that a bare file name still has a parent, the working directory.
  const std::filesystem::path path = std::filesystem::absolute(resultsPath()).parent_path();
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  return path.string();
}

std::string dataDir() {
  const char* dir = std::getenv("TABULINK_BENCH_DATA");
  std::filesystem::path path = dir != nullptr && *dir != '\0' ? dir : "bench/data";
  // Unlike the results folder, a failure here throws.
  std::filesystem::create_directories(path);
  return path.string();
}

void useScratchStateFolder() {
  static const bool done = [] {
    // The final 1 replaces a value the user already set.
    setenv("XDG_STATE_HOME", (dataDir() + "/state").c_str(), 1);
    return true;
  }();
  (void)done;
}

COneThreadMemory::COneThreadMemory() { populateLargeArraysOn(CWorkerPool::callerOnly()); }

// Sets the process's pool, not whatever was in force before, so the inner of two nested objects
// ends the effect for both.
COneThreadMemory::~COneThreadMemory() { populateLargeArraysOn(CWorkerPool::process()); }

}  // namespace tabulink_bench

int main(int argc, char** argv) {
  // As the program does, so that the figures are those of its memory.
  keepFreedMemory();
  populateLargeArraysOn(CWorkerPool::process());
  benchmark::Initialize(&argc, argv);
  // Initialize() has removed the flags it knows; anything left stops the program before a case
  // runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tabulink_bench::CRecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nResults:\n");
  for (const auto& summary : tabulink_bench::summaries()) summary();
  return 0;
}
