// Writing and reading one 2000 x 2000 graph with about 10 % non-zero cells as
// a CSV matrix and as a UCINET pair, against the machine's ceilings for the
// same bytes in the same run: fread and fwrite in 1 MiB blocks.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/bench_report.h"
#include "model/graph.h"

namespace {

constexpr std::int32_t kSize = 2000;

// Built once per process from a fixed seed and shared by the write cases and ensureFiles, so the
// files on disk and the graph being saved hold the same edges.
const CGraph& sampleGraph() {
  static const CGraph graph = [] {
    CGraph made;
    made.resize(kSize, kSize);
    std::minstd_rand random(7);
    for (std::int32_t i = 0; i < kSize; ++i) {
      for (std::int32_t j = 0; j < kSize; ++j) {
        // Keeps about one cell in ten, some 400,000 edges. The weight is drawn for kept cells
        // alone, so changing this test shifts all later draws.
        if (random() % 10 != 0) continue;
        // Weights with one decimal, as measured ties tend to be: 0.1 to 9.9.
        made.setEdge(i, j, CAttributeEdge<float>(static_cast<float>(random() % 99 + 1) / 10.0f));
      }
    }
    return made;
  }();
  return graph;
}

std::string csvPath() { return tabulink_bench::dataDir() + "/graph_2000.csv"; }
// A base name without extension: the size functions and ceilings add .##h or .##d themselves.
std::string ucinetBase() { return tabulink_bench::dataDir() + "/graph_2000"; }

// This overload of file_size throws when the file is missing, so call ensureFiles first.
double megabytes(const std::string& path) { return static_cast<double>(std::filesystem::file_size(path)) / 1e6; }
double ucinetMegabytes() { return megabytes(ucinetBase() + ".##h") + megabytes(ucinetBase() + ".##d"); }

// The files the read cases read, written once whichever case runs first.
void ensureFiles() {
  // Unlike the DL inputs, these files are written anew in each process that needs them, even if an
  // earlier run left some.
  static const bool written = [] {
    sampleGraph().save(csvPath(), GRAPH_FILE_CSV);
    sampleGraph().save(ucinetBase(), GRAPH_FILE_UCINET);
    return true;
  }();
  benchmark::DoNotOptimize(written);
}

void readCeiling(benchmark::State& state, const std::string& path) {
  // Comes before the timed loop so that building the graph and saving both formats stay out of the
  // ceiling.
  ensureFiles();
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::size_t lines = 0;
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) {
      for (std::size_t i = 0; i < n; ++i) lines += block[i] == '\n';
    }
    std::fclose(file);
    benchmark::DoNotOptimize(lines);
  }
}

void writeCeiling(benchmark::State& state, std::uintmax_t bytes) {
  std::vector<char> block(1 << 20, '0');
  const std::string path = tabulink_bench::dataDir() + "/write_ceiling.bin";
  for (auto _ : state) {
    // Mode "wb" truncates, so each pass writes the full size again and not an appended tail.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (std::uintmax_t left = bytes; left > 0;) {
      // The last block may be short: 2,500,000 bytes go out as two blocks of 1,048,576 and one of
      // 402,848. The explicit type lets min compare a uintmax_t with a size_t.
      const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
      std::fwrite(block.data(), 1, n, file);
      left -= n;
    }
    // Closing belongs to the timed work, as it flushes what stdio still buffers; it does not wait
    // for the disk.
    std::fclose(file);
  }
  // The scratch file goes after the loop, where its removal is not timed.
  std::filesystem::remove(path);
}

void BM_ReadCeilingCsv(benchmark::State& state) { readCeiling(state, csvPath()); }
void BM_ReadCeilingUcinet(benchmark::State& state) { readCeiling(state, ucinetBase() + ".##d"); }
void BM_WriteCeilingCsv(benchmark::State& state) {
  ensureFiles();
  writeCeiling(state, std::filesystem::file_size(csvPath()));
}
void BM_WriteCeilingUcinet(benchmark::State& state) {
  ensureFiles();
  writeCeiling(state, std::filesystem::file_size(ucinetBase() + ".##d"));
}

void BM_WriteCsv(benchmark::State& state) {
  const CGraph& graph = sampleGraph();
  // Overwrites the file the CSV read cases use, but with the same graph, so the order of the cases
  // does not change what they read.
  for (auto _ : state) graph.save(csvPath(), GRAPH_FILE_CSV);
}

void BM_ReadCsv(benchmark::State& state) {
  ensureFiles();
  for (auto _ : state) {
    CGraph graph;
    graph.load(csvPath(), GRAPH_FILE_CSV);
    benchmark::DoNotOptimize(graph.rowCount());
  }
}

void BM_WriteUcinet(benchmark::State& state) {
  const CGraph& graph = sampleGraph();
  for (auto _ : state) graph.save(ucinetBase(), GRAPH_FILE_UCINET);
}

void BM_ReadUcinet(benchmark::State& state) {
  ensureFiles();
  for (auto _ : state) {
    CGraph graph;
    graph.load(ucinetBase(), GRAPH_FILE_UCINET);
    benchmark::DoNotOptimize(graph.rowCount());
  }
}

// The repeat count here must match the "/repeats:3" suffix in secondsOf, or its second look-up
// finds no time.
#define GRAPH_FILES_CASE(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly()
GRAPH_FILES_CASE(BM_ReadCeilingCsv);
GRAPH_FILES_CASE(BM_ReadCeilingUcinet);
GRAPH_FILES_CASE(BM_WriteCeilingCsv);
GRAPH_FILES_CASE(BM_WriteCeilingUcinet);
GRAPH_FILES_CASE(BM_WriteCsv);
GRAPH_FILES_CASE(BM_ReadCsv);
GRAPH_FILES_CASE(BM_WriteUcinet);
GRAPH_FILES_CASE(BM_ReadUcinet);

// A case's median time; the report names repeated cases with their repeat count.
double secondsOf(const std::string& name) {
  const double seconds = tabulink_bench::secondsPerIteration(name);
  // The plain name is tried first, and a result of zero or less leads to the suffixed one.
  return seconds > 0 ? seconds : tabulink_bench::secondsPerIteration(name + "/repeats:3");
}

// One row: the case's MB/s beside its ceiling's, and how the two compare.
void addRateRow(const std::string& name, const char* work, const char* ceiling, double bytes) {
  const double seconds = secondsOf(work);
  const double ceilingSeconds = secondsOf(ceiling);
  if (seconds <= 0) return;
  const double rate = bytes / seconds;
  // With no ceiling time, reference and ratio become 0 and the row still appears. For 20 MB in 0.1
  // s against a ceiling of 0.02 s, the row shows 200 and 1000 MB/s and a ratio of 0.2.
  const double reference = ceilingSeconds > 0 ? bytes / ceilingSeconds : 0.0;
  tabulink_bench::addRow(name, rate, "MB/s", reference, reference > 0 ? rate / reference : 0.0);
}

const bool registered = tabulink_bench::onSummary([] {
  // Needed even here: in a run filtered down to other cases the files may not exist yet, and
  // measuring them would throw.
  ensureFiles();
  const double csv = megabytes(csvPath());
  const double ucinet = ucinetMegabytes();
  addRateRow("graph files: read a 2000 x 2000 CSV matrix, 10 % non-zero", "BM_ReadCsv", "BM_ReadCeilingCsv", csv);
  addRateRow("graph files: write a 2000 x 2000 CSV matrix, 10 % non-zero", "BM_WriteCsv", "BM_WriteCeilingCsv", csv);
  addRateRow("graph files: read the same graph as a UCINET pair", "BM_ReadUcinet", "BM_ReadCeilingUcinet", ucinet);
  addRateRow("graph files: write the same graph as a UCINET pair", "BM_WriteUcinet", "BM_WriteCeilingUcinet", ucinet);
});

}  // namespace
