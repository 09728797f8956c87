// Save Network and Load Network of a generated network of 100,000 nodes and
// 1,000,000 edges, against the machine's ceiling for reading the same file:
// fread in 1 MiB blocks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "base/atomic_file.h"
#include "base/worker_pool.h"
#include "bench/bench_report.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_writer.h"

namespace {

constexpr std::int32_t kNodes = 100'000;
constexpr std::int32_t kEdges = 1'000'000;

// One agent set and one directed graph on it, ten edges from every node to
// random others; weights of a few kinds, so that numbers of both the plain and
// the exponent form are written.
const CNetwork& network() {
  static const CNetwork generated = [] {
    CNetwork network;
    network.id = "bench";
    CGraph& graph = network.addGraph(CGraphDescriptor("agent", "agent", "knows"), kNodes, kNodes);
    std::minstd_rand random(42);
    constexpr float kWeights[] = {1.0f, 2.0f, 0.5f, 0.25f, 3.0f, 1234567.0f};
    constexpr std::int32_t kPerRow = kEdges / kNodes;
    std::vector<std::int32_t> columns;
    for (std::int32_t row = 0; row < kNodes; ++row) {
      columns.clear();
      while (static_cast<std::int32_t>(columns.size()) < kPerRow) {
        const auto column = static_cast<std::int32_t>(random() % kNodes);
        if (std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
      }
      std::sort(columns.begin(), columns.end());
      for (const std::int32_t column : columns) {
        graph.setEdge(row, column, CGraph::Edge(kWeights[random() % std::size(kWeights)]));
      }
    }
    return network;
  }();
  return generated;
}

// The file every load reads, written once per run.
const std::string& savedPath() {
  static const std::string path = [] {
    const std::string file = tabulink_bench::dataDir() + "/network_1m_edges.xml";
    CDynetmlWriter().writeFile(network(), file);
    return file;
  }();
  return path;
}

double fileMegabytes() { return static_cast<double>(std::filesystem::file_size(savedPath())) / 1e6; }

void BM_ReadCeiling(benchmark::State& state) {
  const std::string& path = savedPath();  // generated before the clock runs
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::size_t count = 0;
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) {
      for (std::size_t i = 0; i < n; ++i) count += block[i] == '<';
    }
    std::fclose(file);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_ReadCeiling)->Unit(benchmark::kMillisecond);

void BM_SaveNetwork(benchmark::State& state) {
  const CNetwork& source = network();
  const std::string target = tabulink_bench::dataDir() + "/network_save_target.xml";
  for (auto _ : state) CDynetmlWriter().writeFile(source, target);
}
BENCHMARK(BM_SaveNetwork)->Unit(benchmark::kMillisecond);

// The same save up to the page cache: what tools that do not wait for the
// disk are compared with.
void BM_SaveNetworkToPageCache(benchmark::State& state) {
  const CNetwork& source = network();
  const std::string target = tabulink_bench::dataDir() + "/network_save_target.xml";
  CAtomicFile::setDiskWaits(false);
  for (auto _ : state) CDynetmlWriter().writeFile(source, target);
  CAtomicFile::setDiskWaits(true);
}
BENCHMARK(BM_SaveNetworkToPageCache)->Unit(benchmark::kMillisecond);

void BM_LoadNetwork(benchmark::State& state) {
  const std::string& path = savedPath();
  for (auto _ : state) {
    CNetwork loaded;
    CDynetmlSaxReader(loaded).parseFile(path);
    benchmark::DoNotOptimize(loaded.graphs.front().rowCount());
  }
}
BENCHMARK(BM_LoadNetwork)->Unit(benchmark::kMillisecond);

// The same two on one thread, beside the figures on all of them.
void BM_SaveNetworkOneThread(benchmark::State& state) {
  const CWorkerPoolOverride one(1);
  BM_SaveNetworkToPageCache(state);
}
BENCHMARK(BM_SaveNetworkOneThread)->Unit(benchmark::kMillisecond);

void BM_LoadNetworkOneThread(benchmark::State& state) {
  const CWorkerPoolOverride one(1);
  BM_LoadNetwork(state);
}
BENCHMARK(BM_LoadNetworkOneThread)->Unit(benchmark::kMillisecond);

const bool registered = tabulink_bench::onSummary([] {
  const double ceiling = tabulink_bench::secondsPerIteration("BM_ReadCeiling");
  const double durable = tabulink_bench::secondsPerIteration("BM_SaveNetwork");
  const double save = tabulink_bench::secondsPerIteration("BM_SaveNetworkToPageCache");
  const double load = tabulink_bench::secondsPerIteration("BM_LoadNetwork");
  const double megabytes = fileMegabytes();
  if (save > 0) {
    tabulink_bench::addRow("xml: Save Network, 1,000,000 edges", megabytes / save, "MB/s", 0, 0);
    tabulink_bench::addRow("xml: Save Network, 1,000,000 edges", kEdges / save, "edges/s", 0, 0);
  }
  if (durable > 0) {
    tabulink_bench::addRow("xml: Save Network, 1,000,000 edges, on the disk", megabytes / durable, "MB/s", 0, 0);
  }
  if (load > 0) {
    // Against the read ceiling: ratio is the share of it that loading reaches.
    const bool haveCeiling = ceiling > 0;
    tabulink_bench::addRow("xml: Load Network, 1,000,000 edges (reference: fread ceiling)", megabytes / load, "MB/s",
                           haveCeiling ? megabytes / ceiling : 0, haveCeiling ? ceiling / load : 0);
    tabulink_bench::addRow("xml: Load Network, 1,000,000 edges", kEdges / load, "edges/s", 0, 0);
  }
  // Against the same on one thread: ratio is what the threads gain.
  const std::string threads = std::to_string(CWorkerPool::current().threadCount()) + " threads";
  const double saveOne = tabulink_bench::secondsPerIteration("BM_SaveNetworkOneThread");
  if (save > 0 && saveOne > 0) {
    tabulink_bench::addRow("xml: Save Network, 1,000,000 edges, " + threads + " (reference: one thread)", kEdges / save,
                           "edges/s", kEdges / saveOne, saveOne / save);
  }
  const double loadOne = tabulink_bench::secondsPerIteration("BM_LoadNetworkOneThread");
  if (load > 0 && loadOne > 0) {
    tabulink_bench::addRow("xml: Load Network, 1,000,000 edges, " + threads + " (reference: one thread)", kEdges / load,
                           "edges/s", kEdges / loadOne, loadOne / load);
  }
});

}  // namespace
