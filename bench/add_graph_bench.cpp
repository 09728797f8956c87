// Add Graph through the headless toolkit, logs included, over a table of a
// million rows between 100,000 names; against the row pass alone (the same
// file read and split into the two cells, nothing built). Also the log such a
// run writes (about 1.1 million lines), in the blocks the commands use. And
// Add Graph with a weight column joined by sum, over the same table with a
// weight in each row, against Add Graph of that table without them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "app/headless_toolkit.h"
#include "app/tabulink_dlg.h"
#include "base/tokenizer.h"
#include "base/worker_pool.h"
#include "bench/bench_report.h"
#include "table/table.h"

namespace {

constexpr int kRows = 1000000;
constexpr unsigned kNames = 100000;

// T1, or with `weighted` T1 with a third column of weights such as 4.37.
std::string writeTable(bool weighted) {
  const std::string file = tabulink_bench::dataDir() + (weighted ? "/add_graph_1m_weighted.csv" : "/add_graph_1m.csv");
  std::error_code ignored;
  if (std::filesystem::exists(file, ignored)) return file;
  // Written aside and renamed, so that an interrupted run leaves no short table behind.
  const std::string part = file + ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  out << (weighted ? "source,target,weight\r\n" : "source,target\r\n");
  std::minstd_rand random(7);
  char line[64];
  for (int i = 0; i < kRows; ++i) {
    const unsigned source = 100000 + random() % kNames;
    const unsigned target = 100000 + random() % kNames;
    const int n = weighted ? std::snprintf(line, sizeof line, "n%u,n%u,%u.%02u\r\n", source, target,
                                           static_cast<unsigned>(random() % 10), static_cast<unsigned>(random() % 100))
                           : std::snprintf(line, sizeof line, "n%u,n%u\r\n", source, target);
    out.write(line, n);
  }
  out.close();
  std::filesystem::rename(part, file);
  return file;
}

const std::string& tablePath(bool weighted = false) {
  if (weighted) {
    static const std::string path = writeTable(true);
    return path;
  }
  static const std::string path = writeTable(false);
  return path;
}

void BM_RowPass(benchmark::State& state) {
  for (auto _ : state) {
    CTokenizer tokenizer(tablePath());
    CTable::beginRowPass(tokenizer);
    std::string source;
    std::string target;
    std::int64_t rows = 0;
    while (CTable::readRowCells(tokenizer, 0, 1, source, target)) ++rows;
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_RowPass)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// Add Graph of `table`, with `options`, in a fresh dialog; only the command is timed.
void timeAddGraph(benchmark::State& state, const std::string& table, const CAddGraphOptions& options) {
  tabulink_bench::useScratchStateFolder();
  for (auto _ : state) {
    state.PauseTiming();
    CHeadlessToolkit toolkit{CWorkerPool::process()};
    auto dialog = std::make_unique<CTabulinkDlg>(CWorkSettings{&CWorkerPool::process(), {}});
    auto window = toolkit.open(*dialog);
    toolkit.queueOpenFileName(table);
    window->click(kIdLoadTable);
    state.ResumeTiming();

    dialog->addGraph(options);

    state.PauseTiming();
    if (!toolkit.boxes().empty() || dialog->lastRowPass().rowsUsed != kRows) state.SkipWithError("Add Graph failed");
    window.reset();
    dialog.reset();  // the network's teardown is not Add Graph's
    state.ResumeTiming();
  }
}

void BM_AddGraph(benchmark::State& state) { timeAddGraph(state, tablePath(), {}); }
BENCHMARK(BM_AddGraph)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_AddGraphOfWeightedTable(benchmark::State& state) { timeAddGraph(state, tablePath(true), {}); }
BENCHMARK(BM_AddGraphOfWeightedTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_AddGraphWeightSum(benchmark::State& state) {
  CAddGraphOptions options;
  options.weightColumn = 2;
  options.duplicates = DuplicatePolicy::Sum;
  timeAddGraph(state, tablePath(true), options);
}
BENCHMARK(BM_AddGraphWeightSum)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The log of one such Add Graph: a line per created node and per edge.
void writeLog() {
  CCommandLog log(tabulink_bench::dataDir() + "/log_bench.txt");
  log.line("graph id: ", "agent x agent : agent x agent");
  for (int i = 0; i < kRows + static_cast<int>(kNames); ++i) {
    if (i % 10 == 0) {
      log.line("Created a new ", "agent", " node with id = ", "n123456");
    } else {
      log.line("created edge (", "n123456", " , ", "n654321", ")");
    }
  }
}

void BM_LogInBlocks(benchmark::State& state) {
  for (auto _ : state) writeLog();
}
BENCHMARK(BM_LogInBlocks)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

double seconds(const std::string& name) { return tabulink_bench::secondsPerIteration(name); }

const bool registered = tabulink_bench::onSummary([] {
  const double pass = seconds("BM_RowPass");
  const double addGraph = seconds("BM_AddGraph");
  if (pass > 0 && addGraph > 0) {
    tabulink_bench::addRow("add graph: 1M rows over 100k names, logs included (ratio: of the bare row pass)",
                           kRows / addGraph, "rows/s", kRows / pass, pass / addGraph);
  }
  const double plain = seconds("BM_AddGraphOfWeightedTable");
  const double weighed = seconds("BM_AddGraphWeightSum");
  if (plain > 0 && weighed > 0) {
    tabulink_bench::addRow("add graph --weight --duplicates sum: T1 with weights (ratio: of Add Graph without them)",
                           kRows / weighed, "rows/s", kRows / plain, plain / weighed);
  }
  const double blocks = seconds("BM_LogInBlocks");
  if (blocks > 0) {
    const double lines = kRows + kNames + 1.0;
    tabulink_bench::addRow("command log: written in blocks", lines / blocks, "lines/s", 0, 0);
  }
});

}  // namespace
