/*
 * Turns button presses into commands on the network and the current table, and shows their results
 * through the toolkit it is given. onInitDialog must run first, because it stores the toolkit that
 * the other methods use. Loading a table renews the column pickers, while a change to the network
 * is followed by refreshNetworkLists, which rebuilds the graph and node lists from network_.
 * Failures caught by runGuarded end in a message box, and the dialog stays open.
 */
#include "app/tabulink_dlg.h"

#include <cstring>
#include <vector>

#include "app/command_guard.h"
#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "model/node_set_choices.h"

namespace {

// fillColumnPickers walks this array, so a further column list must be added here to be filled
// after a load.
constexpr int kColumnPickers[] = {kIdSourceColumn, kIdTargetColumn, kIdNodeColumn, kIdValueColumn};
constexpr int kNodeSetPickers[] = {kIdSourceNodeSet, kIdTargetNodeSet, kIdAttributeNodeSet};

// A node's entry in the Nodes list: its set, its id and the names of its
// properties, "agent:alice[age, team]".
std::size_t nodeEntryBytes(std::string_view prefix, const CNode& node) noexcept {
  // Must agree byte for byte with writeNodeEntry. For "agent:bob[age, sex]" the prefix gives 6,
  // the id 3, the two properties 2 * 2 for the punctuation and 3 + 3 for their names: 19 in all.
  std::size_t bytes = prefix.size() + node.id().size();
  const CAttributeList& properties = node.properties();
  if (properties.empty()) return bytes;
  bytes += 2 * properties.size();  // "[" or ", " before each, "]" after the last
  for (std::size_t i = 0; i < properties.size(); ++i) bytes += properties[i].name.size();
  return bytes;
}

// Writes exactly the bytes nodeEntryBytes counted, with no terminating zero. It has no bound to
// check against, so a change to the entry's form must be made in both functions, or an entry
// overruns its place or leaves a gap.
void writeNodeEntry(char* at, std::string_view prefix, const CNode& node) noexcept {
  const auto put = [&at](std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  };
  put(prefix);
  put(node.id());
  const CAttributeList& properties = node.properties();
  if (properties.empty()) return;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    put(i == 0 ? "[" : ", ");
    put(properties[i].name);
  }
  put("]");
}

}  // namespace

CTabulinkDlg::CTabulinkDlg(const CWorkSettings& work) : work_(work), icon_(kIconApplication) {}

int CTabulinkDlg::templateId() const { return kTemplateMain; }

void CTabulinkDlg::onInitDialog(IDialogToolkit& dialog) {
  // Stored before anything else, since fillNodeSetPickers already reaches the window through it.
  dialog_ = &dialog;
  dialog_->setWindowIcon(icon_);
  fillNodeSetPickers();
  dialog_->setChecked(kIdCreateNodes, true);
}

void CTabulinkDlg::onButton(int id) {
  switch (id) {
    case kIdLoadNetwork: return onLoadNetwork();
    case kIdLoadTable: return onLoadTable();
    case kIdAddGraph: return onAddGraph();
    case kIdAddAttribute: return onAddAttribute();
    case kIdSaveNetwork: return onSaveNetwork();
    case kIdClearNetwork: return onClearNetwork();
    case kIdCreateKeyField: return onCreateKeyField();
    case kIdOk: return onOk();
    default: return;
  }
}

void CTabulinkDlg::onCancel() { dialog_->endDialog(DialogResult::Cancel); }

void CTabulinkDlg::onOk() {
  const MessageAnswer answer =
      dialog_->showMessageBox("Are you sure you want to close?", kApplicationName, MessageButtons::YesNoCancel);
  // No and Cancel both leave the dialog running.
  if (answer == MessageAnswer::Yes) dialog_->endDialog(DialogResult::Ok);
}

void CTabulinkDlg::showInformation(const std::string& text) {
  dialog_->showMessageBox(text, kApplicationName, MessageButtons::Ok);
}

void CTabulinkDlg::closeLog(CCommandLog& log) {
  // The failure comes back as a value instead of leaving the command, so the row pass stands. It
  // is both noted in lastRowPass_ and shown.
  if (const auto failure = runGuarded([&] { log.close(); })) {
    lastRowPass_.logNotWritten = true;
    showInformation(failure->what());
  }
}

void CTabulinkDlg::showFailure(std::string_view text, const std::string& caption) {
  dialog_->showMessageBox(text, caption, MessageButtons::Ok);
}

void CTabulinkDlg::onLoadTable() {
  const std::optional<std::string> path = dialog_->askOpenFileName();
  if (path) loadTable(*path);
}

void CTabulinkDlg::loadTable(const std::string& path) {
  // The path is taken over before the file is opened, so after a failed load the table and the
  // path control both name the file that failed.
  table_.path = path;
  dialog_->setControlText(kIdTablePath, path);
  // On failure the names read so far stay, but the lists keep showing the
  // table before: the user sees no half-read header.
  if (const auto failure = runGuarded([&] {
        table_.loadColumnNames();
        // Reached only when the column names were read without a throw, which is what keeps the
        // earlier lists in place on failure.
        fillColumnPickers();
      })) {
    showFailure(kLoadError, failure->what());
  }
}

void CTabulinkDlg::onClearNetwork() {
  const MessageAnswer answer = dialog_->showMessageBox("Are you sure you want to clear the network?", kApplicationName,
                                                       MessageButtons::YesNoCancel);
  if (answer != MessageAnswer::Yes) return;
  network_.clear();
  refreshNetworkLists();
}

void CTabulinkDlg::fillColumnPickers() {
  for (const int id : kColumnPickers) {
    dialog_->fillList(id, CListTexts(table_.columnNames));
    dialog_->selectListEntry(id, 0);
  }
}

// The choices are a fixed set and do not depend on the network, so filling them once at the start
// is enough.
void CTabulinkDlg::fillNodeSetPickers() {
  CListTexts choices;
  for (const std::string_view choice : kNodeSetChoices) choices.push_back(choice);
  for (const int id : kNodeSetPickers) {
    dialog_->fillList(id, choices);
    dialog_->selectListEntry(id, 0);
  }
}

void CTabulinkDlg::swapNetwork(CNetwork& other) {
  // Afterwards `other` holds the network shown until now, so a second call with the same object
  // takes the step back again.
  std::swap(network_, other);
  refreshNetworkLists();
}

void CTabulinkDlg::refreshNetworkLists() {
  CListTexts graphEntries;
  for (const CGraph& graph : network_.graphs) graphEntries.push_back(graph.descriptor.fullText());
  dialog_->fillList(kIdGraphs, std::move(graphEntries));
  // The new list starts at its first entry, so a selection the user had made is not kept across a
  // refresh.
  dialog_->selectListEntry(kIdGraphs, 0);

  // Made on the threads, each entry's bytes counted and then written in
  // place: a list of millions is refilled after every command.
  CListTexts nodeEntries;
  for (const CNodeSet& set : network_.nodeSets) {
    // Built once per set and shared by reference with both callbacks below. These may run on
    // several threads at once, so they must do no more than read the prefix and the set; the
    // entries follow the order of the sets and of the nodes in them.
    const std::string prefix = set.keyText() + ":";
    nodeEntries.appendMany(
        set.nodes().size(),
        [&](std::size_t i) { return nodeEntryBytes(prefix, set.node(static_cast<std::int32_t>(i))); },
        [&](std::size_t i, char* at) { writeNodeEntry(at, prefix, set.node(static_cast<std::int32_t>(i))); },
        work_.threads());
  }
  dialog_->fillList(kIdNodes, std::move(nodeEntries));
  dialog_->selectListEntry(kIdNodes, 0);
}
