// Add Attribute: each row of the table gives the node named in the node
// column a property whose value is the row's cell in the value column.

#include "app/command_guard.h"
#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "app/progress_pass.h"
#include "app/tabulink_dlg.h"
#include "table/table.h"
#include "table/tokenizer.h"

void CTabulinkDlg::onAddAttribute() {
  const int nodeColumn = dialog_->selectedListIndex(kIdNodeColumn);
  const int valueColumn = dialog_->selectedListIndex(kIdValueColumn);
  const std::string propertyName = dialog_->controlText(kIdAttributeName);
  const CNodeSetKey key(dialog_->selectedListText(kIdAttributeNodeSet));
  lastRowPass_ = {};

  CNodeSet* set = network_.findNodeSet(key);
  if (set == nullptr) {
    if (!dialog_->isChecked(kIdCreateNodes)) {
      showInformation(
          "Cannot add attributes because the nodeset does not exist, and the Create Nodes is not checked.");
      return;
    }
    set = &network_.addNodeSet(key, 0);
  }
  if (const auto failure = runGuarded([&] { addAttributeRows(*set, nodeColumn, valueColumn, propertyName); })) {
    showInformation(failure->what());
  }
  refreshNetworkLists();
}

void CTabulinkDlg::addAttributeRows(CNodeSet& set, int nodeColumn, int valueColumn,
                                    const std::string& propertyName) {
  const std::string path = dialog_->controlText(kIdTablePath);
  CCommandLog log = CCommandLog::inStateFolder(CCommandLog::kAddAttributesLog);
  log.tableHeading(path);
  log.line("nodeset id: ", set.keyText());
  const bool createNodes = dialog_->isChecked(kIdCreateNodes);
  const std::unique_ptr<CTokenizer> rowPass = table_.openRowPass();
  CTokenizer& tokenizer = *rowPass;
  CProgressPass progress(*dialog_, "Add Attribute", path);

  CRowPassCounts& counts = lastRowPass_;
  std::string nodeCell;
  std::string valueCell;
  while (CTable::readRowCells(tokenizer, nodeColumn, valueColumn, nodeCell, valueCell)) {
    ++counts.rowsRead;
    progress.advance(tokenizer.bytesConsumed());
    if (nodeCell.empty()) {
      ++counts.rowsWithEmptyCell;
      continue;
    }
    std::int32_t index = set.findNode(nodeCell);
    if (index < 0) {
      if (!createNodes) {
        ++counts.rowsWithMissingNode;
        continue;
      }
      log.line("Created a new ", set.key.type, " node with id = ", nodeCell);
      index = network_.addNode(set, nodeCell);
      ++counts.nodesCreated;
    }
    // A node created for a row without a value stays, with no property.
    if (valueCell.empty()) {
      ++counts.rowsWithEmptyCell;
      continue;
    }
    log.line("for node id = ", nodeCell, ", added attribute: name = ", propertyName, ", value =  ", valueCell);
    addProperty(set.node(index).editProperties(), propertyName, CData(valueCell));
    ++counts.rowsUsed;
  }
  closeLog(log);
}
