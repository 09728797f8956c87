// Splitting a table of about 100 MB, against the machine's ceiling for the
// same file: fread in 1 MiB blocks counting commas and line feeds.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "bench/bench_report.h"
#include "table/table.h"
#include "table/tokenizer.h"

namespace {

constexpr std::uintmax_t kTableBytes = 100u * 1000u * 1000u;

const std::string& tablePath() {
  static const std::string path = [] {
    const std::string file = tabulink_bench::dataDir() + "/split_100mb.csv";
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(file, missing);
    if (!missing && size >= kTableBytes) return file;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "source,target,weight,label\r\n";
    std::minstd_rand random(42);
    std::uintmax_t written = 0;
    char line[128];
    while (written < kTableBytes) {
      const int n = std::snprintf(line, sizeof line, "n%lu,n%lu,%lu,\"row %lu, quoted\"\r\n", random() % 100000,
                                  random() % 100000, random() % 10, random());
      out.write(line, n);
      written += static_cast<std::uintmax_t>(n);
    }
    return file;
  }();
  return path;
}

void BM_ReadCeiling(benchmark::State& state) {
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    std::FILE* file = std::fopen(tablePath().c_str(), "rb");
    std::size_t count = 0;
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) {
      for (std::size_t i = 0; i < n; ++i) count += (block[i] == ',') + (block[i] == '\n');
    }
    std::fclose(file);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_ReadCeiling)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_TokenizerSplit(benchmark::State& state) {
  for (auto _ : state) {
    CTokenizer tokenizer(tablePath());
    CTable::beginRowPass(tokenizer);
    std::size_t tokens = 0;
    for (auto token = tokenizer.firstToken(); token; token = tokenizer.firstToken()) {
      for (; token; token = tokenizer.nextToken()) ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
}
BENCHMARK(BM_TokenizerSplit)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

const bool registered = tabulink_bench::onSummary([] {
  const double ceiling = tabulink_bench::secondsPerIteration("BM_ReadCeiling");
  const double split = tabulink_bench::secondsPerIteration("BM_TokenizerSplit");
  if (ceiling <= 0 || split <= 0) return;
  const double megabytes = static_cast<double>(std::filesystem::file_size(tablePath())) / 1e6;
  tabulink_bench::addRow("tokenizer: split a 100 MB table (goal: ratio >= 0.33 of the read ceiling)",
                         megabytes / split, "MB/s", megabytes / ceiling, ceiling / split);
});

}  // namespace
