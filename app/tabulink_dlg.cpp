#include "app/tabulink_dlg.h"

#include <vector>

#include "app/command_guard.h"
#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "model/node_set_choices.h"

namespace {

constexpr int kColumnPickers[] = {kIdSourceColumn, kIdTargetColumn, kIdNodeColumn, kIdValueColumn};
constexpr int kNodeSetPickers[] = {kIdSourceNodeSet, kIdTargetNodeSet, kIdAttributeNodeSet};

// Adds the Nodes list's text of a node to `entries`: `prefix` (set key and
// ":"), id, and its property names.
void addNodeEntry(CListTexts& entries, std::string_view prefix, const CNode& node) {
  entries.append(prefix);
  entries.append(node.id());
  if (!node.properties().empty()) {
    entries.append("[");
    for (std::size_t i = 0; i < node.properties().size(); ++i) {
      if (i > 0) entries.append(", ");
      entries.append(node.properties()[i].name);
    }
    entries.append("]");
  }
  entries.endText();
}

}  // namespace

CTabulinkDlg::CTabulinkDlg(const CWorkSettings& work) : work_(work), icon_(kIconApplication) {}

int CTabulinkDlg::templateId() const { return kTemplateMain; }

void CTabulinkDlg::onInitDialog(IDialogToolkit& dialog) {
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
  if (answer == MessageAnswer::Yes) dialog_->endDialog(DialogResult::Ok);
}

void CTabulinkDlg::showInformation(const std::string& text) {
  dialog_->showMessageBox(text, kApplicationName, MessageButtons::Ok);
}

void CTabulinkDlg::closeLog(CCommandLog& log) {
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
  table_.path = path;
  dialog_->setControlText(kIdTablePath, path);
  // On failure the names read so far stay, but the lists keep showing the
  // table before: the user sees no half-read header.
  if (const auto failure = runGuarded([&] {
        table_.loadColumnNames();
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

void CTabulinkDlg::fillNodeSetPickers() {
  CListTexts choices;
  for (const std::string_view choice : kNodeSetChoices) choices.push_back(choice);
  for (const int id : kNodeSetPickers) {
    dialog_->fillList(id, choices);
    dialog_->selectListEntry(id, 0);
  }
}

void CTabulinkDlg::swapNetwork(CNetwork& other) {
  std::swap(network_, other);
  refreshNetworkLists();
}

void CTabulinkDlg::refreshNetworkLists() {
  CListTexts graphEntries;
  for (const CGraph& graph : network_.graphs) graphEntries.push_back(graph.descriptor.fullText());
  dialog_->fillList(kIdGraphs, std::move(graphEntries));
  dialog_->selectListEntry(kIdGraphs, 0);

  // Sized first, so that a list of millions is written once, not copied as it grows.
  std::size_t nodeCount = 0;
  std::size_t textBytes = 0;
  for (const CNodeSet& set : network_.nodeSets) {
    nodeCount += set.nodes().size();
    textBytes += (set.keyText().size() + 1) * set.nodes().size();
    for (const CNode& node : set.nodes()) textBytes += node.id().size();
  }
  CListTexts nodeEntries;
  nodeEntries.reserve(nodeCount, textBytes);
  for (const CNodeSet& set : network_.nodeSets) {
    const std::string prefix = set.keyText() + ":";
    for (const CNode& node : set.nodes()) addNodeEntry(nodeEntries, prefix, node);
  }
  dialog_->fillList(kIdNodes, std::move(nodeEntries));
  dialog_->selectListEntry(kIdNodes, 0);
}
