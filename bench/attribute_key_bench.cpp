// Add Attribute through the headless toolkit, log included, over a table of a
// million rows giving 100,000 nodes ten values each; and Create Key of T1's
// two columns, numeric and catenation. Each on all the pool's threads and on
// one.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/dialog_resources.h"
#include "app/headless_toolkit.h"
#include "app/tabulink_dlg.h"
#include "base/atomic_file.h"
#include "base/worker_pool.h"
#include "bench/bench_report.h"
#include "table/key_creation.h"
#include "table/table.h"

namespace {

constexpr int kRows = 1000000;
constexpr unsigned kNames = 100000;

// `name` in the data folder, written by `write` unless it is there.
template <typename WriteRow>
std::string writeTable(const char* name, const char* header, WriteRow&& writeRow) {
  const std::string file = tabulink_bench::dataDir() + "/" + name;
  std::error_code ignored;
  if (std::filesystem::exists(file, ignored)) return file;
  // Written aside and renamed, so that an interrupted run leaves no short table behind.
  const std::string part = file + ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  out << header;
  std::minstd_rand random(7);
  char line[64];
  for (int i = 0; i < kRows; ++i) out.write(line, writeRow(random, line, sizeof line));
  out.close();
  std::filesystem::rename(part, file);
  return file;
}

// Each row a node and a value among a thousand.
const std::string& attributeTable() {
  static const std::string path =
      writeTable("add_attribute_1m.csv", "node,colour\r\n", [](std::minstd_rand& random, char* line, std::size_t size) {
        const unsigned node = 100000 + random() % kNames;
        const unsigned value = static_cast<unsigned>(random() % 1000);
        return std::snprintf(line, size, "n%u,Value %u\r\n", node, value);
      });
  return path;
}

// T1: a million rows between 100,000 names, as add_graph_bench writes it.
const std::string& keyTable() {
  static const std::string path =
      writeTable("add_graph_1m.csv", "source,target\r\n", [](std::minstd_rand& random, char* line, std::size_t size) {
        const unsigned source = 100000 + random() % kNames;
        const unsigned target = 100000 + random() % kNames;
        return std::snprintf(line, size, "n%u,n%u\r\n", source, target);
      });
  return path;
}

// Add Attribute in a fresh dialog on `pool`; only the command is timed.
void timeAddAttribute(benchmark::State& state, CWorkerPool& pool) {
  tabulink_bench::useScratchStateFolder();
  for (auto _ : state) {
    state.PauseTiming();
    CHeadlessToolkit toolkit(pool);
    auto dialog = std::make_unique<CTabulinkDlg>(CWorkSettings{&pool, {}});
    auto window = toolkit.open(*dialog);
    toolkit.queueOpenFileName(attributeTable());
    window->click(kIdLoadTable);
    window->choose(kIdNodeColumn, 0);
    window->choose(kIdValueColumn, 1);
    window->setControlText(kIdAttributeName, "colour");
    state.ResumeTiming();

    window->click(kIdAddAttribute);

    state.PauseTiming();
    if (!toolkit.boxes().empty() || dialog->lastRowPass().rowsUsed != kRows) {
      state.SkipWithError("Add Attribute failed");
    }
    window.reset();
    dialog.reset();  // the network's teardown is not Add Attribute's
    state.ResumeTiming();
  }
}
void BM_AddAttribute(benchmark::State& state) { timeAddAttribute(state, CWorkerPool::process()); }
BENCHMARK(BM_AddAttribute)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_AddAttributeOneThread(benchmark::State& state) {
  const tabulink_bench::COneThreadMemory memory;
  timeAddAttribute(state, CWorkerPool::callerOnly());
}
BENCHMARK(BM_AddAttributeOneThread)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void timeCreateKey(benchmark::State& state, KeyKind kind, CWorkerPool& pool = CWorkerPool::process()) {
  CTable table(keyTable());
  table.loadColumnNames();
  const std::string output = tabulink_bench::dataDir() + "/keys_bench.txt";
  // The file's trip to the disk is the disk's figure, not the keys'.
  CAtomicFile::setDiskWaits(false);
  for (auto _ : state) createKeys(output, table, 2, {0, 1}, kind, pool);
  CAtomicFile::setDiskWaits(true);
}

void BM_CreateKeyNumeric(benchmark::State& state) { timeCreateKey(state, KeyKind::Numeric); }
BENCHMARK(BM_CreateKeyNumeric)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_CreateKeyNumericOneThread(benchmark::State& state) {
  const tabulink_bench::COneThreadMemory memory;
  timeCreateKey(state, KeyKind::Numeric, CWorkerPool::callerOnly());
}
BENCHMARK(BM_CreateKeyNumericOneThread)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_CreateKeyCatenation(benchmark::State& state) { timeCreateKey(state, KeyKind::Catenation); }
BENCHMARK(BM_CreateKeyCatenation)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_CreateKeyCatenationOneThread(benchmark::State& state) {
  const tabulink_bench::COneThreadMemory memory;
  timeCreateKey(state, KeyKind::Catenation, CWorkerPool::callerOnly());
}
BENCHMARK(BM_CreateKeyCatenationOneThread)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

const bool registered = tabulink_bench::onSummary([] {
  // Against the same on one thread: ratio is what the threads gain.
  const std::string threads = std::to_string(CWorkerPool::process().threadCount()) + " threads";
  const auto addRow = [&](const std::string& name, const std::string& all, const std::string& one) {
    const double many = tabulink_bench::secondsPerIteration(all);
    const double single = tabulink_bench::secondsPerIteration(one);
    if (many > 0 && single > 0) {
      tabulink_bench::addRow(name + ", " + threads + " (reference: one thread)", kRows / many, "rows/s", kRows / single,
                             single / many);
    }
  };
  addRow("add attribute: 1M rows onto 100k nodes, log included", "BM_AddAttribute", "BM_AddAttributeOneThread");
  addRow("create key: numeric, T1's two columns", "BM_CreateKeyNumeric", "BM_CreateKeyNumericOneThread");
  addRow("create key: catenation, T1's two columns", "BM_CreateKeyCatenation", "BM_CreateKeyCatenationOneThread");
});

}  // namespace
