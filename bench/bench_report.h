#pragma once

// The benchmarks' common main: runs the Google Benchmark cases of one binary,
// then the summaries that binary registered, each of which turns measured
// cases into rows of build/bench/results.tsv
// (name, value, unit, reference, ratio).

#include <functional>
#include <string>

namespace tabulink_bench {

// Seconds of real time per iteration of the named case (its median when it
// ran with repetitions); negative when it did not run (e.g. filtered out).
double secondsPerIteration(const std::string& caseName);

// One result row. `ratio` is how many times better `value` is than
// `reference` in this same run.
void addRow(const std::string& name, double value, const std::string& unit, double reference, double ratio);

// Registers a summary to run after the cases: static bool registered = onSummary(...).
bool onSummary(std::function<void()> summary);

// The folder of results.tsv, for the other reports of a run.
std::string resultsFolder();

// A scratch folder for generated workloads: $TABULINK_BENCH_DATA, else build/bench/data.
std::string dataDir();
// Points the commands' logs at dataDir()'s state folder, not the user's;
// once a process.
void useScratchStateFolder();

// While it lives, large blocks are populated on the caller's thread alone,
// as they were before the program had threads: for a figure of work given
// CWorkerPool::callerOnly(), beside the same on the process's pool.
class COneThreadMemory {
public:
  COneThreadMemory();
  ~COneThreadMemory();
  COneThreadMemory(const COneThreadMemory&) = delete;
  COneThreadMemory& operator=(const COneThreadMemory&) = delete;
};

}  // namespace tabulink_bench
