// The model's scaling promises: node look-ups that do not slow down as the set
// grows, rows that fill in any column order at the cost of ascending order,
// and the memory an edge costs.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>

#include "bench/bench_report.h"
#include "model/graph.h"
#include "model/node_set.h"

namespace {

constexpr int kLookups = 1000000;

std::string nodeId(std::uint32_t n) { return "n" + std::to_string(n); }

// Half the probes name nodes of the set, half name none.
std::vector<std::string> probesOf(const CNodeSet& set) {
  std::minstd_rand random(11);
  std::vector<std::string> probes;
  probes.reserve(kLookups);
  const auto size = static_cast<std::uint32_t>(set.nodeCount());
  for (int i = 0; i < kLookups; ++i)
    probes.push_back(nodeId(static_cast<std::uint32_t>(random() % size) * 2 + (i & 1)));
  return probes;
}

CNodeSet setOf(std::uint32_t size) {
  CNodeSet set(CNodeSetKey("agent"));
  for (std::uint32_t i = 0; i < size; ++i) set.appendNode(CNode(nodeId(i * 2)));
  return set;
}

// Look-ups as the readers and Add Graph make them: each id's key is worked
// out a few ids ahead and its slot fetched, so that a large set answers from
// the cache too.
void BM_FindNode(benchmark::State& state) {
  constexpr std::size_t kAhead = 8;
  const CNodeSet set = setOf(static_cast<std::uint32_t>(state.range(0)));
  const std::vector<std::string> probes = probesOf(set);
  for (auto _ : state) {
    std::array<CNodeIdKey, 2 * kAhead> keys;
    const auto fetch = [&](std::size_t i) {
      keys[i % keys.size()] = nodeIdKey(probes[i]);
      set.prefetchNode(keys[i % keys.size()]);
    };
    for (std::size_t i = 0; i < kAhead; ++i) fetch(i);
    std::int64_t found = 0;
    for (std::size_t i = 0; i < probes.size(); ++i) {
      if (i + kAhead < probes.size()) fetch(i + kAhead);
      found += set.findNode(probes[i], keys[i % keys.size()]);
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindNode)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// One look-up at a time, nothing fetched ahead: in a large set each costs a
// trip to memory, so this shows the machine's memory latency against its
// cache latency more than the index.
void BM_FindNodeAlone(benchmark::State& state) {
  const CNodeSet set = setOf(static_cast<std::uint32_t>(state.range(0)));
  const std::vector<std::string> probes = probesOf(set);
  for (auto _ : state) {
    std::int64_t found = 0;
    for (const std::string& probe : probes) found += set.findNode(probe);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindNodeAlone)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

std::vector<std::int32_t> columns(bool shuffled) {
  std::vector<std::int32_t> order(1000000);
  std::iota(order.begin(), order.end(), 0);
  if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(5));
  return order;
}

// One row receives a million distinct columns, then is read once.
void fillRow(benchmark::State& state, bool shuffled) {
  const std::vector<std::int32_t> order = columns(shuffled);
  for (auto _ : state) {
    CGraph graph;
    graph.resize(1, static_cast<std::int32_t>(order.size()));
    for (const std::int32_t column : order) graph.setUnitEdge(0, column);
    benchmark::DoNotOptimize(graph.findEdge(0, 12345));
  }
}
void BM_FillRowAscending(benchmark::State& state) { fillRow(state, false); }
void BM_FillRowRandom(benchmark::State& state) { fillRow(state, true); }
BENCHMARK(BM_FillRowAscending)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_FillRowRandom)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Ten million edges, ten per row in random columns, as an Add Graph of a large
// table leaves them; the allocator's own overhead counts.
double bytesPerEdge() {
  constexpr std::int32_t kRows = 1000000;
  constexpr std::int64_t kEdges = 10000000;
  const std::size_t before = heapInUse();
  CGraph graph;
  graph.resize(kRows, kRows);
  std::minstd_rand random(9);
  while (graph.edgeCount() < kEdges) {
    for (std::int64_t i = graph.edgeCount(); i < kEdges; ++i) {
      graph.setUnitEdge(static_cast<std::int32_t>(random() % kRows), static_cast<std::int32_t>(random() % kRows));
    }
  }
  return static_cast<double>(heapInUse() - before) / static_cast<double>(graph.edgeCount());
}

const bool registered = tabulink_bench::onSummary([] {
  const auto lookUps = [](const char* name, const std::string& row) {
    const double small = tabulink_bench::secondsPerIteration(std::string(name) + "/10000");
    const double large = tabulink_bench::secondsPerIteration(std::string(name) + "/1000000");
    if (small > 0 && large > 0) {
      tabulink_bench::addRow(row, large / kLookups * 1e9, "ns", small / kLookups * 1e9, large / small);
    }
  };
  lookUps("BM_FindNode",
          "findNode, fetched 8 ids ahead: ns per look-up in 1,000,000 nodes vs 10,000 (goal: ratio <= 3)");
  lookUps("BM_FindNodeAlone", "findNode, one at a time: ns per look-up in 1,000,000 nodes vs 10,000 (memory latency)");
  const double ascending = tabulink_bench::secondsPerIteration("BM_FillRowAscending");
  const double shuffled = tabulink_bench::secondsPerIteration("BM_FillRowRandom");
  if (ascending > 0 && shuffled > 0) {
    tabulink_bench::addRow("setEdge: 1,000,000 columns into one row, random vs ascending (goal: ratio <= 3)",
                           shuffled * 1e3, "ms", ascending * 1e3, shuffled / ascending);
  }
  const double perEdge = bytesPerEdge();
  tabulink_bench::addRow("memory per stored edge at 10,000,000 edges (goal: ratio <= 1 of 32 bytes)", perEdge, "bytes",
                         32, perEdge / 32);
});

}  // namespace
