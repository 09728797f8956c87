/*
 * Times the dialog's commands and the file readers and writers behind them, in this process.
 * Adding, saving and loading press the buttons of a headless window through CState::click, so they
 * act on the dialog's own network. The GraphML and exchange writers and the overview work on that
 * same network directly, while the static readers fill objects of their own. File names are queued
 * before the click that asks for them, and edges are counted after the clock has stopped.
 */
#include "bench/tabulink_side.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/dialog_resources.h"
#include "app/exchange_formats.h"
#include "app/headless_toolkit.h"
#include "app/network_overview_text.h"
#include "app/tabulink_dlg.h"
#include "base/atomic_file.h"
#include "base/worker_pool.h"
#include "bench/bench_report.h"
#include "bench/workloads.h"
#include "formats/dl_parser.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_writer.h"

namespace tabulink_bench {
namespace {

// The logs go to the benchmark's scratch folder, not the user's: a folder of
// their own for each table, so that every run replaces the log of the same
// table's last run, as a user repeating the command would. (Replacing the
// log of a ten-times larger table would cost this run the freeing of it.)
void useScratchStateFolder(const std::string& name) {
  // The last argument replaces an earlier value. The environment belongs to the whole process, so
  // the folder stays in force for what runs later, until the next call.
  setenv("XDG_STATE_HOME", (dataDir() + "/state/" + name).c_str(), 1);
}

}  // namespace

// The dialog as the user has it: its window in the headless toolkit.
struct CTabulinkSide::CState {
  // The order of these three members matters: the window is opened from the toolkit on the dialog,
  // so it is built after both and destroyed before them.
  CHeadlessToolkit toolkit{CWorkerPool::process()};
  CTabulinkDlg dialog{CWorkSettings{&CWorkerPool::process(), {}}};
  std::unique_ptr<CHeadlessDialog> window = toolkit.open(dialog);

  // Runs a command; a box it shows means it failed, which no figure may hide.
  void click(int id) {
    // Boxes left by an earlier command are dropped first, so that a box found after the click
    // belongs to this command.
    toolkit.clearBoxes();
    window->click(id);
    if (!toolkit.boxes().empty()) {
      throw std::runtime_error("the command failed: " + toolkit.boxes().front().text + " / " +
                               toolkit.boxes().front().caption);
    }
  }
};

CTabulinkSide::CTabulinkSide() {
  // Set before the dialog is built, so that its construction already runs with the scratch folder
  // in the environment.
  useScratchStateFolder("none");
  state_ = std::make_unique<CState>();
}

// Defined here because deleting the state needs the complete CState, which the header only
// declares.
CTabulinkSide::~CTabulinkSide() = default;

void CTabulinkSide::setThreads(CWorkerPool& pool) { state_->dialog.setWork(CWorkSettings{&pool, {}}); }

double CTabulinkSide::addGraph(const std::string& table) {
  // The folder is named after the file without directory and extension: /data/edges.csv logs under
  // state/edges. Tables with the same stem share a folder.
  useScratchStateFolder(std::filesystem::path(table).stem().string());
  state_->toolkit.queueOpenFileName(table);
  state_->click(kIdLoadTable);
  state_->window->choose(kIdSourceColumn, 0);
  state_->window->choose(kIdTargetColumn, 1);
  // Loading the table and choosing its columns are done by now, so the time holds Add Graph alone.
  const double start = nowSeconds();
  state_->click(kIdAddGraph);
  return nowSeconds() - start;
}

double CTabulinkSide::saveNetwork(const std::string& path) {
  state_->toolkit.queueSaveFileName(path);
  const double start = nowSeconds();
  state_->click(kIdSaveNetwork);
  return nowSeconds() - start;
}

double CTabulinkSide::loadNetwork(const std::string& path) {
  state_->toolkit.queueOpenFileName(path);
  const double start = nowSeconds();
  state_->click(kIdLoadNetwork);
  return nowSeconds() - start;
}

double CTabulinkSide::writeGraphml(const std::string& path) const {
  const double start = nowSeconds();
  writeGraphmlFile(state_->dialog.network(), path, CWorkerPool::process());
  return nowSeconds() - start;
}

double CTabulinkSide::readGraphml(const std::string& path, std::int64_t& edges) {
  CNetwork network;
  const double start = nowSeconds();
  CGraphmlReadOptions options;
  options.pool = &CWorkerPool::process();
  // The network starts empty, so the edges summed below are those of this file and not of the
  // side's network.
  readGraphmlFile(path, network, options);
  const double seconds = nowSeconds() - start;
  edges = 0;
  for (const CGraph& graph : network.graphs) edges += graph.edgeCount();
  return seconds;
}

double CTabulinkSide::readDl(const std::string& path, std::int64_t& edges) {
  const double start = nowSeconds();
  CGraphParserDL parser;
  parser.parseFile(path, CGraphDescriptor("agent", "agent", ""));
  const double seconds = nowSeconds() - start;
  edges = 0;
  for (const CGraph& graph : parser.graphs()) edges += graph.edgeCount();
  return seconds;
}

double CTabulinkSide::writeExchange(const std::string& format, const std::string& path) const {
  CLeftBehind leftBehind;
  CAtomicFile::setDiskWaits(false);
  const double start = nowSeconds();
  writeExchangeFile(state_->dialog.network(), path, *parseGraphFileFormat(format), leftBehind);
  const double seconds = nowSeconds() - start;
  CAtomicFile::setDiskWaits(true);
  return seconds;
}

double CTabulinkSide::readExchange(const std::string& format, const std::string& path, std::int64_t& edges) {
  CNetwork network;
  const double start = nowSeconds();
  readExchangeFile(path, *parseGraphFileFormat(format), network);
  const double seconds = nowSeconds() - start;
  edges = 0;
  for (const CGraph& graph : network.graphs) edges += graph.edgeCount();
  return seconds;
}

double CTabulinkSide::overview(CNetworkOverview& found) const {
  const double start = nowSeconds();
  found = overviewOf(state_->dialog.network());
  // The text is made while the clock runs, since its cost is part of the command; the check for an
  // empty text comes after the clock has stopped.
  const std::string text = overviewText(found);
  const double seconds = nowSeconds() - start;
  if (text.empty()) throw std::runtime_error("the overview is empty");
  return seconds;
}

std::int64_t CTabulinkSide::edgeCount() const {
  std::int64_t edges = 0;
  for (const CGraph& graph : state_->dialog.network().graphs) edges += graph.edgeCount();
  return edges;
}

}  // namespace tabulink_bench
