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
#include "xml/graphml_reader.h"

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
    CDynetmlWriter(CWorkerPool::process()).writeFile(network(), file);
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
  for (auto _ : state) CDynetmlWriter(CWorkerPool::process()).writeFile(source, target);
}
BENCHMARK(BM_SaveNetwork)->Unit(benchmark::kMillisecond);

// The same save up to the page cache: what tools that do not wait for the
// disk are compared with.
void saveToPageCache(benchmark::State& state, CWorkerPool& pool) {
  const CNetwork& source = network();
  const std::string target = tabulink_bench::dataDir() + "/network_save_target.xml";
  CAtomicFile::setDiskWaits(false);
  for (auto _ : state) CDynetmlWriter(pool).writeFile(source, target);
  CAtomicFile::setDiskWaits(true);
}
void BM_SaveNetworkToPageCache(benchmark::State& state) { saveToPageCache(state, CWorkerPool::process()); }
BENCHMARK(BM_SaveNetworkToPageCache)->Unit(benchmark::kMillisecond);

void loadNetwork(benchmark::State& state, CWorkerPool& pool) {
  const std::string& path = savedPath();
  for (auto _ : state) {
    CNetwork loaded;
    CDynetmlSaxReader(loaded, pool).parseFile(path);
    benchmark::DoNotOptimize(loaded.graphs.front().rowCount());
  }
}
void BM_LoadNetwork(benchmark::State& state) { loadNetwork(state, CWorkerPool::process()); }
BENCHMARK(BM_LoadNetwork)->Unit(benchmark::kMillisecond);

// The same two on one thread, beside the figures on all of them.
void BM_SaveNetworkOneThread(benchmark::State& state) {
  const tabulink_bench::COneThreadMemory memory;
  saveToPageCache(state, CWorkerPool::callerOnly());
}
BENCHMARK(BM_SaveNetworkOneThread)->Unit(benchmark::kMillisecond);

void BM_LoadNetworkOneThread(benchmark::State& state) {
  const tabulink_bench::COneThreadMemory memory;
  loadNetwork(state, CWorkerPool::callerOnly());
}
BENCHMARK(BM_LoadNetworkOneThread)->Unit(benchmark::kMillisecond);

// GraphML whose cost once grew with the square of its input, read on one
// thread at two sizes ten times apart: as many node keys as nodes, each
// node with data of one key; and one token of the given megabytes (a
// comment) before a small graph.
std::string graphmlOfKeysAndNodes(std::int64_t count) {
  std::string text = "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n";
  for (std::int64_t k = 0; k < count; ++k) {
    text += "<key id=\"k" + std::to_string(k) + "\" for=\"node\" attr.name=\"p" + std::to_string(k) +
            "\" attr.type=\"string\"/>\n";
  }
  text += "<graph edgedefault=\"directed\">\n";
  for (std::int64_t n = 0; n < count; ++n) {
    text += "<node id=\"n" + std::to_string(n) + "\"><data key=\"k" + std::to_string(n) + "\">v</data></node>\n";
  }
  return text + "</graph></graphml>\n";
}

std::string graphmlWithHugeToken(std::int64_t megabytes) {
  return "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\"><!--" +
         std::string(static_cast<std::size_t>(megabytes) << 20, 'c') +
         "--><graph edgedefault=\"directed\"><node id=\"a\"/></graph></graphml>";
}

template <std::string (*Document)(std::int64_t)>
void readGraphmlCase(benchmark::State& state) {
  const std::string document = Document(state.range(0));
  const tabulink_bench::COneThreadMemory memory;
  for (auto _ : state) {  // on one thread
    CNetwork read;
    readGraphmlText(document, read);
    benchmark::DoNotOptimize(read.nodeSets.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}
void BM_GraphmlKeysTimesNodes(benchmark::State& state) { readGraphmlCase<graphmlOfKeysAndNodes>(state); }
BENCHMARK(BM_GraphmlKeysTimesNodes)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
void BM_GraphmlHugeToken(benchmark::State& state) { readGraphmlCase<graphmlWithHugeToken>(state); }
BENCHMARK(BM_GraphmlHugeToken)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);

// Input per second at ten times the input against the smaller size's: a
// ratio of at least 10/12 is time growing at most twelve times.
void addGrowthRow(const std::string& name, const std::string& small, const std::string& large, double units) {
  const double smallSeconds = tabulink_bench::secondsPerIteration(small);
  const double largeSeconds = tabulink_bench::secondsPerIteration(large);
  if (smallSeconds <= 0 || largeSeconds <= 0) return;
  const double largeRate = 10 * units / largeSeconds;
  const double smallRate = units / smallSeconds;
  tabulink_bench::addRow(name, largeRate, "units/s", smallRate, largeRate / smallRate);
}

const bool registeredGrowth = tabulink_bench::onSummary([] {
  addGrowthRow("xml: GraphML read, 20,000 keys x 20,000 nodes (reference: 2,000 x 2,000)",
               "BM_GraphmlKeysTimesNodes/2000", "BM_GraphmlKeysTimesNodes/20000", 2000);
  addGrowthRow("xml: GraphML read, an 80 MB token (reference: 8 MB)", "BM_GraphmlHugeToken/8", "BM_GraphmlHugeToken/80",
               8);
});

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
  const std::string threads = std::to_string(CWorkerPool::process().threadCount()) + " threads";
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
