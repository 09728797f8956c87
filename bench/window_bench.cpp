// Add Graph through the Qt window, offscreen, of T2: one source to a million
// distinct targets, so that the Nodes list gets 1,000,001 entries. Timed from
// the button's click until the window has shown the lists and the Nodes
// list's drop-down has been opened once and drawn (where a view lays out its
// entries); against the same command in the same window with the Nodes list
// left empty. The difference is what the list costs, but on a busy machine
// it drowns in Add Graph's own spread, so the list's refresh after that Add
// Graph is also timed by itself, in the window, as are its parts: the texts
// and their sort. In the main window around the dialog, Load Table of a large
// table until its preview shows, and Undo of an Add Graph of T1, are timed
// against their bounds.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QMessageBox>
#include <QTableWidget>

#include "app/dialog_resources.h"
#include "app/headless_toolkit.h"
#include "app/list_text_order.h"
#include "app/main_window_controller.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_dialog.h"
#include "app/qt/qt_prompts.h"
#include "app/table_preview.h"
#include "app/tabulink_dlg.h"
#include "base/worker_pool.h"
#include "bench/bench_report.h"
#include "bench/workloads.h"

namespace {

// The one QApplication of the run, offscreen whatever the session offers.
// Left to the end of the process: Qt wants it gone before the static objects
// go, and a benchmark's exit has nothing to flush.
QApplication& application() {
  static QApplication* const instance = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "window_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *instance;
}

// Chooses the queued files; a message box is a failure of the run.
class CBenchPrompts final : public IQtPrompts {
public:
  void queueFileName(const std::string& path) { files_.push_back(QString::fromStdString(path)); }
  bool sawBox() const noexcept { return sawBox_; }

  int runMessageBox(QMessageBox& box) override {
    sawBox_ = true;
    std::fprintf(stderr, "box: %s\n", box.text().toStdString().c_str());
    return QMessageBox::Ok;
  }
  QString runFileDialog(QFileDialog&) override {
    if (files_.empty()) return {};
    const QString path = files_.front();
    files_.pop_front();
    return path;
  }

private:
  std::deque<QString> files_;
  bool sawBox_ = false;
};

// The window as the main dialog sees it, except that the Nodes list is only
// ever cleared: the commands' own work without that list's.
class CNodesListLeftEmpty final : public IDialogController, public IDialogToolkit {
public:
  explicit CNodesListLeftEmpty(CTabulinkDlg& dialog) : dialog_(dialog) {}

  int templateId() const override { return dialog_.templateId(); }
  void onInitDialog(IDialogToolkit& window) override {
    window_ = &window;
    dialog_.onInitDialog(*this);
  }
  void onButton(int id) override { dialog_.onButton(id); }
  void onCancel() override { dialog_.onCancel(); }

  void clearList(int id) override { window_->clearList(id); }
  void addListEntry(int id, std::string_view text) override {
    if (id != kIdNodes) window_->addListEntry(id, text);
  }
  void fillList(int id, CListTexts texts) override {
    if (id == kIdNodes) return window_->clearList(id);
    window_->fillList(id, std::move(texts));
  }
  void selectListEntry(int id, int index) override { window_->selectListEntry(id, index); }
  int selectedListIndex(int id) const override { return window_->selectedListIndex(id); }
  std::string selectedListText(int id) const override { return window_->selectedListText(id); }
  int selectedListCount(int id) const override { return window_->selectedListCount(id); }
  std::vector<int> selectedListIndexes(int id) const override { return window_->selectedListIndexes(id); }
  void setChecked(int id, bool checked) override { window_->setChecked(id, checked); }
  bool isChecked(int id) const override { return window_->isChecked(id); }
  void setControlText(int id, std::string_view text) override { window_->setControlText(id, text); }
  std::string controlText(int id) const override { return window_->controlText(id); }
  std::optional<std::string> askOpenFileName() override { return window_->askOpenFileName(); }
  std::optional<std::string> askSaveFileName() override { return window_->askSaveFileName(); }
  MessageAnswer showMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons) override {
    return window_->showMessageBox(text, caption, buttons);
  }
  void endDialog(DialogResult result) override { window_->endDialog(result); }
  void setWindowIcon(int iconId) override { window_->setWindowIcon(iconId); }
  void beginProgress(std::string_view title, std::uint64_t totalBytes) override {
    window_->beginProgress(title, totalBytes);
  }
  void reportProgress(std::uint64_t bytesDone) override { window_->reportProgress(bytesDone); }
  void endProgress() override { window_->endProgress(); }
  DialogResult runModal(IDialogController& dialog) override { return window_->runModal(dialog); }

private:
  CTabulinkDlg& dialog_;
  IDialogToolkit* window_ = nullptr;
};

// Everything the window has to do now: layouts, repaints, deferred work.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::sendPostedEvents();
    QApplication::processEvents(QEventLoop::AllEvents);
  }
}

// Add Graph of T2 in a fresh window, shown; with `fullNodesList` false the
// window's Nodes list is left empty.
void timeWindowAddGraph(benchmark::State& state, bool fullNodesList) {
  application();
  tabulink_bench::useScratchStateFolder();
  const tabulink_bench::CTableWorkload& table = tabulink_bench::tableT2();
  tabulink_bench::warmFile(table.path);
  for (auto _ : state) {
    state.PauseTiming();
    CBenchPrompts prompts;
    auto dialog = std::make_unique<CTabulinkDlg>(CWorkSettings{&CWorkerPool::process(), {}});
    auto leftEmpty = std::make_unique<CNodesListLeftEmpty>(*dialog);
    IDialogController& controller = fullNodesList ? static_cast<IDialogController&>(*dialog) : *leftEmpty;
    auto window = std::make_unique<CQtDialog>(controller, prompts);
    window->start();
    window->show();
    prompts.queueFileName(table.path);
    dialog->onLoadTable();
    window->selectListEntry(kIdTargetColumn, 1);
    settle();
    auto* nodes = static_cast<QComboBox*>(window->controlWidget(kIdNodes));
    state.ResumeTiming();

    controller.onButton(kIdAddGraph);
    settle();
    nodes->showPopup();  // an empty list opens nothing
    settle();

    state.PauseTiming();
    const int expected = fullNodesList ? static_cast<int>(table.names) : 0;
    if (prompts.sawBox() || dialog->lastRowPass().nodesCreated != table.names || nodes->count() != expected ||
        (expected > 0 && !nodes->view()->isVisible())) {
      std::fprintf(stderr, "nodes created %lld, Nodes list of %d entries, drop-down %s\n",
                   static_cast<long long>(dialog->lastRowPass().nodesCreated), nodes->count(),
                   nodes->view()->isVisible() ? "open" : "closed");
      state.SkipWithError("Add Graph failed");
      break;
    }
    nodes->hidePopup();
    window.reset();
    leftEmpty.reset();
    dialog.reset();  // the network's teardown is not Add Graph's
    state.ResumeTiming();
  }
}

void BM_WindowAddGraphNodesListEmpty(benchmark::State& state) { timeWindowAddGraph(state, false); }
BENCHMARK(BM_WindowAddGraphNodesListEmpty)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_WindowAddGraph(benchmark::State& state) { timeWindowAddGraph(state, true); }
BENCHMARK(BM_WindowAddGraph)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The dialog's refresh of its lists after that Add Graph, in the window:
// the Nodes list's texts built, put in order and handed to the window, shown,
// and its list dropped down once. The refresh every command ends with.
void BM_WindowNodesListRefresh(benchmark::State& state) {
  application();
  tabulink_bench::useScratchStateFolder();
  const tabulink_bench::CTableWorkload& table = tabulink_bench::tableT2();
  CBenchPrompts prompts;
  CTabulinkDlg dialog{CWorkSettings{&CWorkerPool::process(), {}}};
  CQtDialog window(dialog, prompts);
  window.start();
  window.show();
  prompts.queueFileName(table.path);
  dialog.onLoadTable();
  window.selectListEntry(kIdTargetColumn, 1);
  dialog.onAddGraph();
  settle();
  auto* nodes = static_cast<QComboBox*>(window.controlWidget(kIdNodes));
  for (auto _ : state) {
    dialog.refreshNetworkLists();
    settle();
    nodes->showPopup();
    settle();

    state.PauseTiming();
    if (prompts.sawBox() || nodes->count() != static_cast<int>(table.names) || !nodes->view()->isVisible()) {
      state.SkipWithError("the Nodes list was not shown");
      break;
    }
    nodes->hidePopup();
    settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowNodesListRefresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// Add Graph of T2 in `dialog`, headless, as the window runs it; the window
// it answers keeps the dialog open.
std::unique_ptr<CHeadlessDialog> addGraphOfT2(CHeadlessToolkit& toolkit, CTabulinkDlg& dialog) {
  tabulink_bench::useScratchStateFolder();
  auto window = toolkit.open(dialog);
  toolkit.queueOpenFileName(tabulink_bench::tableT2().path);
  window->click(kIdLoadTable);
  window->choose(kIdTargetColumn, 1);
  window->click(kIdAddGraph);
  return window;
}

// The lists' texts after that Add Graph, built again, headless (where a
// sorted list is put in order only once it is read).
void BM_NodesListTexts(benchmark::State& state) {
  const tabulink_bench::CTableWorkload& table = tabulink_bench::tableT2();
  CHeadlessToolkit toolkit{CWorkerPool::process()};
  CTabulinkDlg dialog{CWorkSettings{&CWorkerPool::process(), {}}};
  const auto window = addGraphOfT2(toolkit, dialog);
  if (dialog.lastRowPass().nodesCreated != table.names) state.SkipWithError("Add Graph failed");
  for (auto _ : state) dialog.refreshNetworkLists();
}
BENCHMARK(BM_NodesListTexts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The places of that Add Graph's Nodes list texts in list order, as the
// window finds them on every fill.
void BM_SortNodesList(benchmark::State& state) {
  const tabulink_bench::CTableWorkload& table = tabulink_bench::tableT2();
  CHeadlessToolkit toolkit{CWorkerPool::process()};
  CTabulinkDlg dialog{CWorkSettings{&CWorkerPool::process(), {}}};
  const auto window = addGraphOfT2(toolkit, dialog);
  CListTexts texts;
  for (const CNodeSet& set : dialog.network().nodeSets) {
    for (const CNode& node : set.nodes()) {
      texts.append(set.keyText());
      texts.append(":");
      texts.append(node.id());
      texts.endText();
    }
  }
  if (texts.size() != static_cast<std::size_t>(table.names)) state.SkipWithError("Add Graph failed");
  for (auto _ : state) benchmark::DoNotOptimize(listOrder(texts, CWorkerPool::process()));
}
BENCHMARK(BM_SortNodesList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The main window around the dialog, shown, with nothing loaded yet.
struct CMainWindowAtHand {
  CBenchPrompts prompts;
  CTabulinkDlg dialog{CWorkSettings{&CWorkerPool::process(), {}}};
  CMainWindowController controller{dialog};
  CQtMainWindow window{controller, prompts};

  CMainWindowAtHand() {
    tabulink_bench::useScratchStateFolder();
    window.resize(1400, 800);
    window.start();
    settle();
  }
  void addGraph(const std::string& table, int source, int target) {
    prompts.queueFileName(table);
    controller.loadTable();
    window.dialog().selectListEntry(kIdSourceColumn, source);
    window.dialog().selectListEntry(kIdTargetColumn, target);
    controller.onButton(kIdAddGraph);
    settle();
  }
  std::int64_t edges() const {
    std::int64_t count = 0;
    for (const CGraph& graph : dialog.network().graphs) count += graph.edgeCount();
    return count;
  }
};

// T1-big, over 100 MB, as Load Table in the main window reads it: from the
// menu's command until the Table pane shows its first rows. The window reads
// a preview again only for another table, so the runs take turns between
// the table and a second name of it.
void BM_WindowLoadTablePreview(benchmark::State& state) {
  application();
  const std::string& table = tabulink_bench::tableT1Big().path;
  const std::string again = tabulink_bench::dataDir() + "/t1big_again.csv";
  std::error_code ignored;
  std::filesystem::remove(again, ignored);
  std::filesystem::create_symlink(table, again);
  tabulink_bench::warmFile(table);
  CMainWindowAtHand main;
  bool first = true;
  for (auto _ : state) {
    main.prompts.queueFileName(first ? table : again);
    first = !first;
    main.controller.loadTable();
    settle();

    state.PauseTiming();
    if (main.prompts.sawBox() || main.window.previewTable()->rowCount() != kPreviewRows ||
        main.window.tableDock()->isHidden()) {
      state.SkipWithError("the preview was not shown");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowLoadTablePreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The preview's own read of that table: its header and first rows.
void BM_TablePreviewRead(benchmark::State& state) {
  CTable table;
  table.path = tabulink_bench::tableT1Big().path;
  tabulink_bench::warmFile(table.path);
  table.loadColumnNames();
  for (auto _ : state) {
    const CTablePreview preview = readTablePreview(table);
    if (preview.rows.size() != static_cast<std::size_t>(kPreviewRows)) {
      state.SkipWithError("the preview has too few rows");
      break;
    }
  }
}
BENCHMARK(BM_TablePreviewRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// Undo of an Add Graph of T1 from the Edit menu's command until the window
// shows the network as it was: back to the empty network (argument 0), or
// to T1's network after a second Add Graph of T1 the other way round
// (argument 1), whose overview and Nodes list of 100,000 entries the window
// then shows again. Redo between the runs, untimed.
void BM_WindowUndoAddGraph(benchmark::State& state) {
  application();
  const std::string& table = tabulink_bench::tableT1().path;
  tabulink_bench::warmFile(table);
  CMainWindowAtHand main;
  const bool onT1 = state.range(0) == 1;
  if (onT1) main.addGraph(table, 0, 1);
  const std::int64_t before = main.edges();
  main.addGraph(table, onT1 ? 1 : 0, onT1 ? 0 : 1);
  const std::int64_t after = main.edges();
  for (auto _ : state) {
    main.controller.undo();
    settle();

    state.PauseTiming();
    if (main.prompts.sawBox() || main.edges() != before || after == before) {
      state.SkipWithError("the undo did not give back the network");
      break;
    }
    main.controller.redo();
    settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowUndoAddGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

double seconds(const std::string& name) { return tabulink_bench::secondsPerIteration(name); }

// Each figure against its bound: the ratio is how far within it.
void addBoundRow(const std::string& name, const std::string& caseName, double bound) {
  const double value = seconds(caseName);
  if (value > 0) tabulink_bench::addRow(name + " (ref: the bound)", value, "s", bound, bound / value);
}

const bool registeredMainWindow = tabulink_bench::onSummary([] {
  addBoundRow("window: Load Table of T1-big (over 100 MB) until its preview shows", "BM_WindowLoadTablePreview", 0.2);
  addBoundRow("table preview: the read of T1-big's header and first rows", "BM_TablePreviewRead", 0.2);
  addBoundRow("window: undo of Add Graph of T1, back to the empty network", "BM_WindowUndoAddGraph/0", 0.1);
  addBoundRow("window: undo of a second Add Graph of T1, back to T1's network", "BM_WindowUndoAddGraph/1", 0.1);
});

const bool registered = tabulink_bench::onSummary([] {
  const double alone = seconds("BM_WindowAddGraphNodesListEmpty");
  const double full = seconds("BM_WindowAddGraph");
  if (alone > 0 && full > 0) {
    tabulink_bench::addRow("window: Add Graph of T2, Nodes list shown and dropped down (ref: that list left empty)",
                           full, "s", alone, alone / full);
  }
  // What the list costs, against its bound of a tenth of a second.
  const double refresh = seconds("BM_WindowNodesListRefresh");
  if (refresh > 0) {
    tabulink_bench::addRow("window: Nodes list of 1M entries refilled, shown, dropped down (ref: the bound)", refresh,
                           "s", 0.1, 0.1 / refresh);
  }
  const double texts = seconds("BM_NodesListTexts");
  if (texts > 0) tabulink_bench::addRow("dialog: the lists' texts after Add Graph of T2", texts, "s", 0, 0);
  const double sort = seconds("BM_SortNodesList");
  if (sort > 0) tabulink_bench::addRow("window: the places of the Nodes list of T2 in list order", sort, "s", 0, 0);
});

}  // namespace
