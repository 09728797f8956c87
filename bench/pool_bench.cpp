// What handing work to the worker pool costs: a round of one short task per
// thread, the caller waiting for the last, with the helpers still watching
// for work (rounds back to back, as the passes of a radix sort come) and
// after they went to sleep (a round after a pause, as a command's steps
// come). The work itself is a few nanoseconds; what is timed is the
// hand-off.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/worker_pool.h"
#include "bench/bench_report.h"

namespace {

std::atomic<std::size_t> counted{0};

void oneRound(CWorkerPool& pool) {
  pool.run(pool.threadCount(), [](std::size_t i) { counted.fetch_add(i, std::memory_order_relaxed); });
}

void BM_PoolHandOffBackToBack(benchmark::State& state) {
  CWorkerPool& pool = CWorkerPool::process();
  oneRound(pool);  // the helpers start
  for (auto _ : state) oneRound(pool);
}
BENCHMARK(BM_PoolHandOffBackToBack)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_PoolHandOffAfterPause(benchmark::State& state) {
  CWorkerPool& pool = CWorkerPool::process();
  oneRound(pool);
  for (auto _ : state) {
    state.PauseTiming();
    // Long past the helpers' watch: they sleep when the round comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    state.ResumeTiming();
    oneRound(pool);
  }
}
BENCHMARK(BM_PoolHandOffAfterPause)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

const bool registered = tabulink_bench::onSummary([] {
  const double hot = tabulink_bench::secondsPerIteration("BM_PoolHandOffBackToBack");
  const double cold = tabulink_bench::secondsPerIteration("BM_PoolHandOffAfterPause");
  const double threads = CWorkerPool::process().threadCount();
  if (hot > 0) {
    tabulink_bench::addRow("worker pool: a round of one short task a thread, back to back (" +
                               std::to_string(static_cast<int>(threads)) + " threads; goal: a few microseconds)",
                           hot * 1e6, "us", 0, 0);
  }
  if (cold > 0) {
    tabulink_bench::addRow("worker pool: the same round after a pause, helpers asleep", cold * 1e6, "us", hot * 1e6,
                           hot > 0 ? hot / cold : 0);
  }
});

}  // namespace
