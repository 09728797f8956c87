// Splitting a table of about 100 MB, against the machine's ceiling for the
// same file: fread in 1 MiB blocks counting commas and line feeds. Beside the
// ASCII table, one whose names hold accented letters and euro signs, written
// once in UTF-8 and once in Windows-1252, the two forms spreadsheets save.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "base/tokenizer.h"
#include "bench/bench_report.h"
#include "table/table.h"

namespace {

// Both the size at which an existing table is taken over and the size at which writing stops; a
// written file ends past it, because the header is not counted and the last row is written whole.
constexpr std::uintmax_t kTableBytes = 100u * 1000u * 1000u;

// The order fixes the benchmark arguments: 0, 1 and 2 are cast to this type, and addSplitRow casts
// back to find the case by name.
enum class TableText { Ascii, Utf8, Windows1252 };

// Names with letters outside ASCII, in UTF-8 and in Windows-1252 (same order).
constexpr const char* kUtf8Names[] = {"jos\xC3\xA9", "zo\xC3\xAB", "m\xC3\xBCller", "\xE2\x82\xAC", "anna"};
// Has to keep five entries like the UTF-8 list, since one index below 5 picks from either. The
// euro sign takes three bytes there and one here.
constexpr const char* kWindows1252Names[] = {"jos\xE9", "zo\xEB", "m\xFCller", "\x80", "anna"};

std::string writeTable(const std::string& file, TableText text) {
  std::error_code missing;
  // With an error code, a missing file leads to writing it instead of an exception. A table cut
  // short by an interrupted run is below the size and is written anew.
  const std::uintmax_t size = std::filesystem::file_size(file, missing);
  if (!missing && size >= kTableBytes) return file;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "source,target,weight,label\r\n";
  std::minstd_rand random(42);
  std::uintmax_t written = 0;
  // The longest row, with two seven-byte names, five-digit numbers and a ten-digit row number,
  // takes 54 bytes, so n is the length actually written.
  char line[160];
  while (written < kTableBytes) {
    int n;
    if (text == TableText::Ascii) {
      n = std::snprintf(line, sizeof line, "n%lu,n%lu,%lu,\"row %lu, quoted\"\r\n", random() % 100000,
                        random() % 100000, random() % 10, random());
    } else {
      const auto& names = text == TableText::Utf8 ? kUtf8Names : kWindows1252Names;
      const std::size_t source = random() % 5;
      const std::size_t target = random() % 5;
      n = std::snprintf(line, sizeof line, "%s%lu,%s%lu,%lu,\"row %lu, quoted\"\r\n", names[source], random() % 100000,
                        names[target], random() % 100000, random() % 10, random());
    }
    out.write(line, n);
    written += static_cast<std::uintmax_t>(n);
  }
  return file;
}

// The first call prepares all three tables, whichever is asked for. The benchmarks call it ahead
// of their loops, which keeps the writing out of the measured time.
const std::string& tablePath(TableText text = TableText::Ascii) {
  static const std::string ascii = writeTable(tabulink_bench::dataDir() + "/split_100mb.csv", TableText::Ascii);
  static const std::string utf8 = writeTable(tabulink_bench::dataDir() + "/split_100mb_utf8.csv", TableText::Utf8);
  static const std::string windows1252 =
      writeTable(tabulink_bench::dataDir() + "/split_100mb_windows1252.csv", TableText::Windows1252);
  return text == TableText::Ascii ? ascii : text == TableText::Utf8 ? utf8 : windows1252;
}

void BM_ReadCeiling(benchmark::State& state) {
  const std::string& path = tablePath(static_cast<TableText>(state.range(0)));
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::size_t count = 0;
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) {
      // Each comparison adds 0 or 1, so the count needs no branch per byte. Commas inside the
      // quoted labels count too.
      for (std::size_t i = 0; i < n; ++i) count += (block[i] == ',') + (block[i] == '\n');
    }
    std::fclose(file);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_ReadCeiling)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void BM_TokenizerSplit(benchmark::State& state) {
  const std::string& path = tablePath(static_cast<TableText>(state.range(0)));
  for (auto _ : state) {
    CTokenizer tokenizer(path);
    CTable::beginRowPass(tokenizer);
    std::size_t tokens = 0;
    // firstToken opens each row and nextToken walks the rest of it; a false token ends the row in
    // the inner loop and the table in the outer one.
    for (auto token = tokenizer.firstToken(); token; token = tokenizer.firstToken()) {
      for (; token; token = tokenizer.nextToken()) ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
}
BENCHMARK(BM_TokenizerSplit)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void addSplitRow(TableText text, const std::string& name) {
  const std::string arg = "/" + std::to_string(static_cast<int>(text));
  const double ceiling = tabulink_bench::secondsPerIteration("BM_ReadCeiling" + arg);
  const double split = tabulink_bench::secondsPerIteration("BM_TokenizerSplit" + arg);
  // A case without a positive time gets no row, and its table is then not asked for either.
  if (ceiling <= 0 || split <= 0) return;
  const double megabytes = static_cast<double>(std::filesystem::file_size(tablePath(text))) / 1e6;
  // For 100 MB split in 0.10 s against a ceiling of 0.05 s, the row shows 1000 MB/s beside 2000
  // MB/s and a ratio of 0.5.
  tabulink_bench::addRow(name, megabytes / split, "MB/s", megabytes / ceiling, ceiling / split);
}

const bool registered = tabulink_bench::onSummary([] {
  addSplitRow(TableText::Ascii, "tokenizer: split a 100 MB table (goal: ratio >= 0.33 of the read ceiling)");
  addSplitRow(TableText::Utf8, "tokenizer: split a 100 MB UTF-8 table, accented names (same goal)");
  addSplitRow(TableText::Windows1252, "tokenizer: split a 100 MB Windows-1252 table, read as UTF-8 (same goal)");
});

}  // namespace
