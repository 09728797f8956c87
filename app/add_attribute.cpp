// Add Attribute: each row of the table gives the node named in the node
// column a property whose value is the row's cell in the value column.

#include <vector>

#include "app/command_guard.h"
#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "app/progress_pass.h"
#include "app/tabulink_dlg.h"
#include "base/tokenizer.h"
#include "base/worker_pool.h"
#include "table/table.h"
#include "table/table_pieces.h"

namespace {

// The rows of one piece of the table, split and keyed on the pool's threads
// and looked up in the node set before they are handled in table order.
struct CAttributePiece : CTablePieces::CPiece {
  struct CRow {
    std::size_t nodeEnd = 0;   // in `cells`, where the node cell ends and the value cell begins
    std::size_t valueEnd = 0;  // and where the value cell ends
    std::uint64_t bytesConsumed = 0;
    CNodeIdKey key{};
    std::int32_t index = -1;  // the node found before the piece was handled
  };
  std::string cells;  // each row's node cell and value cell, one after the other
  std::vector<CRow> rows;
  std::int32_t nodesAtLookUp = 0;  // the set's nodes when the rows were looked up
  std::string node;                // the row being read
  std::string value;

  std::string_view nodeOf(std::size_t row) const {
    const std::size_t from = row == 0 ? 0 : rows[row - 1].valueEnd;
    return std::string_view(cells).substr(from, rows[row].nodeEnd - from);
  }
  std::string_view valueOf(std::size_t row) const {
    return std::string_view(cells).substr(rows[row].nodeEnd, rows[row].valueEnd - rows[row].nodeEnd);
  }
};

// A row's property waits here until the rows of its piece have been handled:
// the properties of different nodes are then added on the pool's threads.
struct CPendingProperty {
  std::int32_t index;
  std::uint32_t row;
};

// What an Add Attribute pass reads from each row.
struct CAttributeColumns {
  int node;
  int value;
  bool createNodes;
  const std::string& propertyName;
};

// The rows of `pieces` through handleRow(node, value, bytesConsumed, index
// found) in table order, which answers the node to get the value or -1.
template <typename HandleRow>
void readAttributePieces(const CTablePieces& pieces, CWorkerPool& pool, CNodeSet& set, const CAttributeColumns& columns,
                         HandleRow& handleRow) {
  // The rows are split and their nodes looked up on the pool's threads; what
  // the rows do to the set, the log and the counts is done here, row by row;
  // then the values go to their nodes on the threads again, each node's in
  // the order of its rows.
  std::vector<CPendingProperty> pending;
  const unsigned threads = pool.threadCount();
  pieces.read<CAttributePiece>(
      [&](CAttributePiece& piece, CTokenizer& tokenizer) {
        if (!CTable::readRowCells(tokenizer, columns.node, columns.value, piece.node, piece.value)) return false;
        CAttributePiece::CRow& row = piece.rows.emplace_back();
        piece.cells += piece.node;
        row.nodeEnd = piece.cells.size();
        piece.cells += piece.value;
        row.valueEnd = piece.cells.size();
        row.bytesConsumed = piece.begin + tokenizer.bytesConsumed();
        if (!piece.node.empty()) row.key = nodeIdKey(piece.node);
        return true;
      },
      [&](CAttributePiece& piece) {
        constexpr std::size_t kPrefetchAhead = 8;
        piece.nodesAtLookUp = set.nodeCount();
        for (std::size_t i = 0; i < piece.rows.size(); ++i) {
          if (i + kPrefetchAhead < piece.rows.size()) set.prefetchNode(piece.rows[i + kPrefetchAhead].key);
          const std::string_view node = piece.nodeOf(i);
          if (!node.empty()) piece.rows[i].index = set.findNode(node, piece.rows[i].key);
        }
      },
      [&](CAttributePiece& piece) {
        pending.clear();
        for (std::size_t i = 0; i < piece.rows.size(); ++i) {
          const std::string_view node = piece.nodeOf(i);
          std::int32_t index = piece.rows[i].index;
          // A node created by an earlier row since the look-up.
          if (index < 0 && columns.createNodes && !node.empty() && set.nodeCount() != piece.nodesAtLookUp) {
            index = set.findNode(node, piece.rows[i].key);
          }
          index = handleRow(node, piece.valueOf(i), piece.rows[i].bytesConsumed, index);
          if (index >= 0) pending.push_back({index, static_cast<std::uint32_t>(i)});
        }
        // Each thread takes the nodes of one range of indexes.
        const std::size_t parts = pending.size() < 64 ? 1 : threads;
        const auto nodes = static_cast<std::uint64_t>(set.nodeCount());
        pool.run(parts, [&](std::size_t part) {
          const auto from = static_cast<std::int32_t>(nodes * part / parts);
          const auto to = static_cast<std::int32_t>(nodes * (part + 1) / parts);
          for (const CPendingProperty& property : pending) {
            if (property.index < from || property.index >= to) continue;
            addProperty(set.node(property.index).editProperties(), columns.propertyName,
                        CData(std::string(piece.valueOf(property.row))));
          }
        });
      });
}

}  // namespace

void CTabulinkDlg::onAddAttribute() {
  const int nodeColumn = dialog_->selectedListIndex(kIdNodeColumn);
  const int valueColumn = dialog_->selectedListIndex(kIdValueColumn);
  const std::string propertyName = dialog_->controlText(kIdAttributeName);
  const CNodeSetKey key(dialog_->selectedListText(kIdAttributeNodeSet));
  lastRowPass_ = {};

  CNodeSet* set = network_.findNodeSet(key);
  if (set == nullptr) {
    if (!dialog_->isChecked(kIdCreateNodes)) {
      showInformation("Cannot add attributes because the nodeset does not exist, and the Create Nodes is not checked.");
      return;
    }
    set = &network_.addNodeSet(key, 0);
  }
  if (const auto failure = runGuarded([&] { addAttributeRows(*set, nodeColumn, valueColumn, propertyName); })) {
    showInformation(failure->what());
  }
  refreshNetworkLists();
}

void CTabulinkDlg::addAttributeRows(CNodeSet& set, int nodeColumn, int valueColumn, const std::string& propertyName) {
  const std::string path = dialog_->controlText(kIdTablePath);
  CCommandLog log = CCommandLog::at(logPlace_, CCommandLog::kAddAttributesLog);
  log.tableHeading(path);
  log.line("nodeset id: ", set.keyText());
  const bool createNodes = dialog_->isChecked(kIdCreateNodes);
  CWorkerPool& pool = work_.threads();
  const std::unique_ptr<CTablePieces> pieces = CTablePieces::cut(table_, pool, work_.cut);
  const std::unique_ptr<CTokenizer> rowPass = pieces ? nullptr : table_.openRowPass();
  CProgressPass progress(*dialog_, "Add Attribute", path);

  CRowPassCounts& counts = lastRowPass_;
  // One row in table order: the index of the node that is to get the value,
  // or -1 when the row gives none. `index` is what a look-up found before.
  const auto handleRow = [&](std::string_view nodeCell, std::string_view valueCell, std::uint64_t bytesConsumed,
                             std::int32_t index) -> std::int32_t {
    ++counts.rowsRead;
    progress.advance(bytesConsumed);
    if (nodeCell.empty()) {
      ++counts.rowsWithEmptyCell;
      return -1;
    }
    if (index < 0) {
      if (!createNodes) {
        ++counts.rowsWithMissingNode;
        return -1;
      }
      log.line("Created a new ", set.key.type, " node with id = ", nodeCell);
      index = network_.addNode(set, std::string(nodeCell));
      ++counts.nodesCreated;
    }
    // A node created for a row without a value stays, with no property.
    if (valueCell.empty()) {
      ++counts.rowsWithEmptyCell;
      return -1;
    }
    log.line("for node id = ", nodeCell, ", added attribute: name = ", propertyName, ", value =  ", valueCell);
    ++counts.rowsUsed;
    return index;
  };

  if (!pieces) {
    CTokenizer& tokenizer = *rowPass;
    std::string nodeCell;
    std::string valueCell;
    while (CTable::readRowCells(tokenizer, nodeColumn, valueColumn, nodeCell, valueCell)) {
      const std::int32_t index =
          handleRow(nodeCell, valueCell, tokenizer.bytesConsumed(), nodeCell.empty() ? -1 : set.findNode(nodeCell));
      if (index >= 0) addProperty(set.node(index).editProperties(), propertyName, CData(valueCell));
    }
    closeLog(log);
    return;
  }

  readAttributePieces(*pieces, pool, set, {nodeColumn, valueColumn, createNodes, propertyName}, handleRow);
  closeLog(log);
}
