// Reading and writing DL files through the graph's load and save: an
// EDGELIST1 file of 1,000,000 weighted edges between 100,000 embedded labels,
// read and written back; a FULLMATRIX file of 2000 by 2000 cells, read. Beside them, the machine's ceiling for reading
// the edge list: fread in 1 MiB blocks counting line feeds.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "bench/bench_report.h"
#include "model/graph.h"

namespace {

constexpr int kEdges = 1000000;
constexpr int kLabels = 100000;
constexpr int kMatrixSize = 2000;

// Gives 0 both for an empty file and when the size can't be read, such as for a missing file; the
// error_code overload reports failure without throwing.
std::uintmax_t fileSize(const std::string& path) {
  std::error_code ignored;
  const std::uintmax_t size = std::filesystem::file_size(path, ignored);
  return ignored ? 0 : size;
}

// The static's initializer runs on the first call only; later calls return the stored path.
const std::string& edgeListPath() {
  static const std::string path = [] {
    const std::string file = tabulink_bench::dataDir() + "/dl_edgelist1_1m.dl";
    // A non-empty file from an earlier run is kept as it is, so a change to the constants, seed or
    // line format shows only once that file is deleted.
    if (fileSize(file) > 0) return file;
    // Binary mode keeps each "\r\n" as written; text mode on Windows would expand the line feed
    // again.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "DL N=" << kLabels << "\r\nFORMAT = EDGELIST1\r\nLABELS EMBEDDED:\r\nDATA:\r\n";
    // The fixed seed and the standard's exact definition of minstd_rand give the same edges on
    // every platform. Each draw has its own statement, since the order of evaluation inside one
    // argument list is unspecified.
    std::minstd_rand random(42);
    char line[96];
    for (int n = 0; n < kEdges; ++n) {
      const unsigned long source = random() % kLabels;
      const unsigned long target = random() % kLabels;
      const unsigned long weight = random() % 1000;
      // The weight counts quarters: 999 prints as 249.75 and 4 as 1.00. The longest line, "n99999
      // n99999 249.75" with its line end, takes 22 characters of the 96.
      const int length =
          std::snprintf(line, sizeof line, "n%lu n%lu %lu.%02lu\r\n", source, target, weight / 4, (weight % 4) * 25);
      out.write(line, length);
    }
    return file;
  }();
  return path;
}

const std::string& fullMatrixPath() {
  static const std::string path = [] {
    const std::string file = tabulink_bench::dataDir() + "/dl_fullmatrix_2000.dl";
    if (fileSize(file) > 0) return file;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "DL N=" << kMatrixSize << "\r\nFORMAT = FULLMATRIX\r\nDATA:\r\n";
    std::minstd_rand random(43);
    std::string line;
    for (int i = 0; i < kMatrixSize; ++i) {
      line.clear();
      for (int j = 0; j < kMatrixSize; ++j) {
        const unsigned long cell = random() % 10;
        if (j > 0) line += ' ';
        // Of the ten equally likely digits, 0 to 7 give "0", 8 gives "1" and 9 gives "2.5", so
        // about one cell in five is nonzero.
        line += cell < 8 ? "0" : cell == 8 ? "1" : "2.5";
      }
      line += "\r\n";
      out << line;
    }
    return file;
  }();
  return path;
}

// A name apart from the input's, so that saving leaves the edge list intact for the read
// benchmarks.
std::string writtenPath() { return tabulink_bench::dataDir() + "/dl_written.dl"; }

// Loaded once, then shared by the write benchmark and the summary's edge count.
const CGraph& edgeListGraph() {
  static const CGraph graph = [] {
    CGraph read;
    read.load(edgeListPath(), GRAPH_FILE_DL);
    return read;
  }();
  return graph;
}

void BM_DlReadCeiling(benchmark::State& state) {
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    std::FILE* file = std::fopen(edgeListPath().c_str(), "rb");
    std::size_t lines = 0;
    // The last block is usually short, so only the n bytes just read are scanned; a return of 0
    // ends the loop.
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) {
      for (std::size_t i = 0; i < n; ++i) lines += block[i] == '\n';
    }
    std::fclose(file);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_DlReadCeiling)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_DlReadEdgeList(benchmark::State& state) {
  for (auto _ : state) {
    // A new graph for each pass means load never meets earlier contents; building and destroying
    // it count in the time.
    CGraph graph;
    graph.load(edgeListPath(), GRAPH_FILE_DL);
    benchmark::DoNotOptimize(graph.edgeCount());
  }
}
BENCHMARK(BM_DlReadEdgeList)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_DlWriteEdgeList(benchmark::State& state) {
  // Fetched before the loop to keep loading out of the measured time.
  const CGraph& graph = edgeListGraph();
  for (auto _ : state) graph.save(writtenPath(), GRAPH_FILE_DL);
}
BENCHMARK(BM_DlWriteEdgeList)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_DlReadFullMatrix(benchmark::State& state) {
  for (auto _ : state) {
    CGraph graph;
    graph.load(fullMatrixPath(), GRAPH_FILE_DL);
    benchmark::DoNotOptimize(graph.edgeCount());
  }
}
BENCHMARK(BM_DlReadFullMatrix)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// The constant exists for its initializer, which hands over the callback during static
// initialization. The names looked up inside must match the benchmark functions' names.
const bool registered = tabulink_bench::onSummary([] {
  const double ceiling = tabulink_bench::secondsPerIteration("BM_DlReadCeiling");
  const double read = tabulink_bench::secondsPerIteration("BM_DlReadEdgeList");
  const double write = tabulink_bench::secondsPerIteration("BM_DlWriteEdgeList");
  const double matrix = tabulink_bench::secondsPerIteration("BM_DlReadFullMatrix");
  // Megabytes here are 10^6 bytes. Ceiling and read share this size, so their rates compare
  // directly.
  const double edgeListMB = static_cast<double>(fileSize(edgeListPath())) / 1e6;
  // A row appears only for a positive time, which also keeps the division valid.
  if (ceiling > 0) {
    tabulink_bench::addRow("dl: read ceiling of the EDGELIST1 file (fread, counting lines)", edgeListMB / ceiling,
                           "MB/s", 0, 0);
  }
  if (read > 0) {
    tabulink_bench::addRow("dl: read EDGELIST1, 1M weighted edges, 100k embedded labels", edgeListMB / read, "MB/s", 0,
                           0);
    tabulink_bench::addRow("dl: read EDGELIST1, 1M weighted edges, 100k embedded labels", kEdges / read, "edges/s", 0,
                           0);
  }
  if (write > 0) {
    const double writtenMB = static_cast<double>(fileSize(writtenPath())) / 1e6;
    // Random pairs can repeat, so the count comes from the loaded graph, not from kEdges.
    const double edges = static_cast<double>(edgeListGraph().edgeCount());
    tabulink_bench::addRow("dl: write EDGELIST1 of the same graph", writtenMB / write, "MB/s", 0, 0);
    tabulink_bench::addRow("dl: write EDGELIST1 of the same graph", edges / write, "edges/s", 0, 0);
  }
  if (matrix > 0) {
    const double matrixMB = static_cast<double>(fileSize(fullMatrixPath())) / 1e6;
    tabulink_bench::addRow("dl: read FULLMATRIX 2000 x 2000", matrixMB / matrix, "MB/s", 0, 0);
    // Zero cells count too: 4,000,000 cells in 0.5 s would give 8,000,000 cells/s.
    tabulink_bench::addRow("dl: read FULLMATRIX 2000 x 2000", double{kMatrixSize} * kMatrixSize / matrix, "cells/s", 0,
                           0);
  }
});

}  // namespace
