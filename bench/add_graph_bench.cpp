// Add Graph through the headless toolkit, logs included, over a table of a
// million rows between 100,000 names; against the row pass alone (the same
// file read and split into the two cells, nothing built). Also the log such a
// run writes (about 1.1 million lines), in the blocks the commands use.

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
#include "bench/bench_report.h"
#include "table/table.h"
#include "table/tokenizer.h"

namespace {

constexpr int kRows = 1000000;
constexpr unsigned kNames = 100000;

const std::string& tablePath() {
  static const std::string path = [] {
    const std::string file = tabulink_bench::dataDir() + "/add_graph_1m.csv";
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored)) return file;
    // Written aside and renamed, so that an interrupted run leaves no short table behind.
    const std::string part = file + ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "source,target\r\n";
    std::minstd_rand random(7);
    char line[64];
    for (int i = 0; i < kRows; ++i) {
      const unsigned source = 100000 + random() % kNames;
      const unsigned target = 100000 + random() % kNames;
      const int n = std::snprintf(line, sizeof line, "n%u,n%u\r\n", source, target);
      out.write(line, n);
    }
    out.close();
    std::filesystem::rename(part, file);
    return file;
  }();
  return path;
}

// The logs go to the benchmark's scratch folder, not the user's.
void useScratchStateFolder() {
  static const bool done = [] {
    setenv("XDG_STATE_HOME", (tabulink_bench::dataDir() + "/state").c_str(), 1);
    return true;
  }();
  (void)done;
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

void BM_AddGraph(benchmark::State& state) {
  useScratchStateFolder();
  for (auto _ : state) {
    state.PauseTiming();
    CHeadlessToolkit toolkit;
    auto dialog = std::make_unique<CTabulinkDlg>();
    auto window = toolkit.open(*dialog);
    toolkit.queueOpenFileName(tablePath());
    window->click(kIdLoadTable);
    state.ResumeTiming();

    window->click(kIdAddGraph);

    state.PauseTiming();
    if (!toolkit.boxes().empty() || dialog->lastRowPass().rowsUsed != kRows) state.SkipWithError("Add Graph failed");
    window.reset();
    dialog.reset();  // the network's teardown is not Add Graph's
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddGraph)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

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
  const double blocks = seconds("BM_LogInBlocks");
  if (blocks > 0) {
    const double lines = kRows + kNames + 1.0;
    tabulink_bench::addRow("command log: written in blocks", lines / blocks, "lines/s", 0, 0);
  }
});

}  // namespace
