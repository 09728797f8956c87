/*
 * Runs the dialog's commands so that a step can be taken back and told in a line of text. A
 * command that can change the network copies it first, lets the dialog work, hands the copy to
 * history_ when something changed, writes account_ and ends in done(), which tells the view.
 * Loading a table, saving, undo and redo write an account and end in done() too, but record no
 * step. Whether something is unsaved is a comparison of two numbers: the history's present state
 * and savedState_, taken at the last load or save. onInitDialog must come before whatever asks the
 * user for something, since it brings toolkit_.
 */
#include "app/main_window_controller.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "app/row_pass_account.h"
#include "app/user_state_folder.h"
#include "base/text.h"
#include "formats/graph_file_names.h"
#include "model/graph_mirror.h"

namespace {

constexpr std::size_t kRecentFiles = 8;

// What tells a network file from a table by its name.
constexpr std::string_view kNetworkExtensions[] = {".xml", ".dynetml", ".graphml", ".net", ".gml", ".gexf"};

// The extension is lowered before the search, so "Net.XML" is found as ".xml". The last extension
// decides: "a.gml.csv" is a table, and so is a name without one.
bool isNetworkFileName(const std::string& path) {
  const std::string extension = toLower(std::filesystem::path(path).extension().string());
  return std::ranges::find(kNetworkExtensions, extension) != std::end(kNetworkExtensions);
}

// Enough of a network to tell that a command changed it: what a step adds or
// takes away. A step that changes only values (Add Attribute over values
// already set) is told by its rows used.
struct CNetworkShape {
  std::size_t nodeSets = 0;
  std::int64_t nodes = 0;
  std::size_t graphs = 0;
  std::int64_t edges = 0;
  std::size_t properties = 0;
  // Compares the fields one by one, so a field added later takes part by itself; runStep uses the
  // != that comes with it.
  bool operator==(const CNetworkShape&) const = default;
};

CNetworkShape shapeOf(const CNetwork& network) {
  // The two zeros hold the places of nodes and edges in the order of the fields; the loops below
  // fill them with sums over the sets and graphs.
  CNetworkShape shape{network.nodeSets.size(), 0, network.graphs.size(), 0, network.properties.size()};
  for (const CNodeSet& set : network.nodeSets) shape.nodes += set.nodeCount();
  for (const CGraph& graph : network.graphs) shape.edges += graph.edgeCount();
  return shape;
}

// Edges are counted here by distinctEdgeCount, not by edgeCount as in shapeOf, so the number shown
// to the user need not be the one that tells a change.
std::string networkAccount(const CNetwork& network) {
  std::int64_t nodes = 0;
  for (const CNodeSet& set : network.nodeSets) nodes += set.nodeCount();
  std::int64_t edges = 0;
  for (const CGraph& graph : network.graphs) edges += distinctEdgeCount(graph);
  return countText(static_cast<std::int64_t>(network.nodeSets.size()), "node set") + ", " + countText(nodes, "node") +
         ", " + countText(static_cast<std::int64_t>(network.graphs.size()), "graph") + " and " +
         countText(edges, "edge");
}

}  // namespace

CMainWindowController::CMainWindowController(CTabulinkDlg& dialog, std::size_t undoBudget)
    : dialog_(dialog), history_(undoBudget) {}

int CMainWindowController::templateId() const { return dialog_.templateId(); }

// The toolkit is kept but not owned: it must live as long as commands can ask or end the dialog
// through it.
void CMainWindowController::onInitDialog(IDialogToolkit& dialog) {
  toolkit_ = &dialog;
  dialog_.onInitDialog(dialog);
}

// Empty when there is no state folder or it cannot be made. The error code keeps a file system
// failure from throwing, and a folder that is already there is no failure.
std::string CMainWindowController::passedOverPath() {
  const std::filesystem::path folder = userStateFolder();
  if (folder.empty()) return {};
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed) return {};
  return (folder / "add_graph_passed_over.csv").string();
}

// Commands handled here get an account and, where they change the network, a step for Undo. An id
// left to the default goes straight to the dialog, with neither, so a new command that changes the
// network needs a case of its own.
void CMainWindowController::onButton(int id) {
  switch (id) {
    case kIdLoadNetwork: return loadNetwork();
    case kIdLoadTable: return loadTable();
    case kIdSaveNetwork: saveNetworkAs(); return;
    case kIdAddGraph: {
      CAddGraphOptions options;
      options.passedOverPath = passedOverPath();
      runStep("Add Graph", true, [&] { dialog_.addGraph(options); });
      lastLogName_ = CCommandLog::kAddGraphLog;
      // Replaces the general account runStep has just written with one made from the rows. It uses
      // the path given to the command, so the file named is the one asked for.
      account_ = rowPassAccount("Add Graph", RowPassKind::AddGraph, dialog_.lastRowPass(), options.passedOverPath);
      return done();
    }
    case kIdAddAttribute:
      runStep("Add Attribute", true, [&] { dialog_.onAddAttribute(); });
      lastLogName_ = CCommandLog::kAddAttributesLog;
      account_ = rowPassAccount("Add Attribute", RowPassKind::AddAttribute, dialog_.lastRowPass(), {});
      return done();
    // Not a row pass: the rows used by an earlier Add Graph must not count here. A clearing the
    // user refused leaves the shape as it was, and nothing is recorded.
    case kIdClearNetwork: runStep("Clear Network", false, [&] { dialog_.onClearNetwork(); }); return done();
    case kIdOk: return closeWith(DialogResult::Ok);
    default: return dialog_.onButton(id);
  }
}

void CMainWindowController::onCancel() { closeWith(DialogResult::Cancel); }

void CMainWindowController::quit() { closeWith(DialogResult::Cancel); }

// With unsaved changes the save question takes the place of the dialog's own, so OK asks one
// question, not two. A cancelled answer or a save that did not succeed leaves the window open.
void CMainWindowController::closeWith(DialogResult result) {
  if (hasUnsavedChanges()) {
    if (confirmClose()) toolkit_->endDialog(result);
    return;
  }
  // With nothing unsaved, OK asks its own question, and Escape ends at once.
  if (result == DialogResult::Ok) return dialog_.onOk();
  toolkit_->endDialog(result);
}

bool CMainWindowController::confirmClose() {
  if (!hasUnsavedChanges()) return true;
  switch (toolkit_->showMessageBox(kSaveChangesQuestion, kApplicationName, MessageButtons::SaveDiscardCancel)) {
    // The answer is whether the file was written: backing out of the file name, or a failed write,
    // keeps the window open with its changes.
    case MessageAnswer::Save: return saveNetwork();
    case MessageAnswer::Discard: return true;
    default: return false;
  }
}

void CMainWindowController::runStep(std::string_view name, bool rowPass, const std::function<void()>& command) {
  // The whole network is copied before it is known whether the command will change it; afterwards
  // the old one could not be had.
  CNetwork before = dialog_.network();
  const CNetworkShape shape = shapeOf(before);
  command();
  // A row pass that used a row changed the network even where its shape stayed.
  const bool rowsUsed = rowPass && dialog_.lastRowPass().rowsUsed > 0;
  // The copy is moved into the history here, which is why its shape was taken earlier. Setting 3
  // existing values again leaves the shape equal but has 3 rows used, so it is recorded; otherwise
  // the copy is dropped.
  if (rowsUsed || shapeOf(dialog_.network()) != shape) history_.record(std::string(name), std::move(before));
  account_ = std::string(name) + ": the network has " + networkAccount(dialog_.network());
}

void CMainWindowController::loadNetwork() {
  const std::optional<std::string> path = toolkit_->askOpenFileName();
  if (path) loadNetworkFile(*path);
}

void CMainWindowController::loadNetworkFile(const std::string& path) {
  // Taken before the load, but recorded after it succeeded, so a file that cannot be read adds no
  // step to Undo.
  CNetwork before = dialog_.network();
  if (!dialog_.loadNetwork(path)) {
    account_ = "Load Network: " + path + " was not loaded";
    return done();
  }
  // Must come before savedState_ is taken below: recording moves the history to a new state, and
  // that state is the one that matches the file.
  history_.record("Load Network", std::move(before));
  // The network is the file's: nothing of it is unsaved.
  savedState_ = history_.state();
  // Saved to by Save Network only in a format it writes.
  const std::optional<GraphFileFormat> format = graphFileFormatOfName(path);
  // A network from a .gml file, say, leaves networkPath_ empty, so Save Network asks for a name
  // instead of writing another format over that file.
  const bool writable = format == GraphFileFormat::kDynetml || format == GraphFileFormat::kGraphml;
  networkPath_ = writable ? path : std::string();
  remember(path);
  account_ = "Load Network: " + networkAccount(dialog_.network()) + " from " + path;
  done();
}

// A table is no part of the network: loading one records no step and leaves the question of
// unsaved changes as it was.
void CMainWindowController::loadTable() {
  const std::optional<std::string> path = toolkit_->askOpenFileName();
  if (!path) return;
  dialog_.loadTable(*path);
  remember(*path);
  account_ = "Load Table: " + countText(static_cast<std::int64_t>(dialog_.table().columnNames.size()), "column") +
             " in " + *path;
  done();
}

void CMainWindowController::rereadTable(const CTableFormat& format) {
  // Set before the check, so the dialog gets the format even while no table is open; the account
  // then stays as it was.
  dialog_.setTableFormat(format);
  if (dialog_.table().path.empty()) return done();
  dialog_.loadTable(dialog_.table().path);
  account_ = "Load Table: " + countText(static_cast<std::int64_t>(dialog_.table().columnNames.size()), "column") +
             " in " + dialog_.table().path;
  done();
}

void CMainWindowController::openFile(const std::string& path) {
  if (isNetworkFileName(path)) return loadNetworkFile(path);
  dialog_.loadTable(path);
  remember(path);
  account_ = "Load Table: " + countText(static_cast<std::int64_t>(dialog_.table().columnNames.size()), "column") +
             " in " + path;
  done();
}

bool CMainWindowController::saveNetwork() {
  if (networkPath_.empty()) return saveNetworkAs();
  return saveTo(networkPath_);
}

bool CMainWindowController::saveNetworkAs() {
  const std::optional<std::string> path = toolkit_->askSaveFileName();
  // A cancelled choice counts as not saved, and leaves the account and the view alone.
  return path && saveTo(*path);
}

bool CMainWindowController::saveTo(const std::string& path) {
  const GraphFileFormat format = CTabulinkDlg::networkFormatOfName(path);
  const bool saved = dialog_.saveNetwork(path, format);
  if (saved) {
    // Moved on success alone: after a failed save the changes still count as unsaved, and Save
    // Network keeps its former file.
    savedState_ = history_.state();
    networkPath_ = path;
    remember(path);
    account_ = "Save Network: " + networkAccount(dialog_.network()) + " to " + path;
    // What the format could not hold is said where the user looks, not only counted.
    if (const std::string& left = dialog_.lastSaveLeftBehind(); !left.empty()) {
      account_ += "; " + std::string(graphFileFormatWord(format)) + " left behind: " + left;
      toolkit_->showMessageBox(account_, "Save Network", MessageButtons::Ok);
    }
  } else {
    account_ = "Save Network: " + path + " was not saved";
  }
  // Reached after a failure as well, since the account has changed then too.
  done();
  return saved;
}

void CMainWindowController::undo() {
  if (!history_.canUndo()) return;
  // Read before undo() below, after which undoName() tells of the step before this one.
  const std::string name(history_.undoName());
  // The history gives out the network it kept, and the swap leaves the present one in its place
  // for Redo. The present one's size is passed along because the history has not held it yet.
  dialog_.swapNetwork(history_.undo(networkBytes(dialog_.network())));
  account_ = "Undid " + name + ": the network has " + networkAccount(dialog_.network());
  done();
}

void CMainWindowController::redo() {
  if (!history_.canRedo()) return;
  const std::string name(history_.redoName());
  dialog_.swapNetwork(history_.redo(networkBytes(dialog_.network())));
  account_ = "Redid " + name + ": the network has " + networkAccount(dialog_.network());
  done();
}

// An empty history has two reasons, and the menu tells them apart: no step was taken, or steps
// were dropped to stay within the budget.
std::string CMainWindowController::undoText() const {
  if (history_.canUndo()) return "Undo " + std::string(history_.undoName());
  return history_.stepsDropped() ? "Nothing more to undo: older steps did not fit in memory" : "Nothing to undo";
}

std::string CMainWindowController::redoText() const {
  return history_.canRedo() ? "Redo " + std::string(history_.redoName()) : "Nothing to redo";
}

// Taking the path out first moves a file used again to the front instead of listing it twice. With
// eight others listed, a ninth pushes out the one used longest ago.
void CMainWindowController::remember(const std::string& path) {
  std::erase(recentFiles_, path);
  recentFiles_.insert(recentFiles_.begin(), path);
  if (recentFiles_.size() > kRecentFiles) recentFiles_.resize(kRecentFiles);
}

// Called last in a command, so that the view reads the finished account and history. Without a
// view the controller works just the same.
void CMainWindowController::done() {
  if (view_ != nullptr) view_->stepDone();
}
