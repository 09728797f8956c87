// Add Graph: each row of the table gives an edge of weight 1 from the node
// named in the source column to the node named in the target column.

#include "app/command_guard.h"
#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "app/progress_pass.h"
#include "app/tabulink_dlg.h"
#include "model/nsp_exception.h"
#include "table/tokenizer.h"

namespace {

enum class NodeLookup { Found, EmptyCell, Missing };

}  // namespace

void CTabulinkDlg::onAddGraph() {
  const int sourceColumn = dialog_->selectedListIndex(kIdSourceColumn);
  const int targetColumn = dialog_->selectedListIndex(kIdTargetColumn);
  const CGraphDescriptor descriptor(dialog_->selectedListText(kIdSourceNodeSet),
                                    dialog_->selectedListText(kIdTargetNodeSet), dialog_->controlText(kIdGraphName));
  lastRowPass_ = {};

  CGraph* graph = network_.findGraph(descriptor);
  if (graph == nullptr) {
    if (const auto failure = runGuarded([&] {
          const std::int32_t rowCount = network_.addNodeSet(descriptor.source, 0).nodeCount();
          const std::int32_t columnCount = network_.addNodeSet(descriptor.target, 0).nodeCount();
          graph = &network_.addGraph(descriptor, rowCount, columnCount);
        })) {
      showFailure("Graph Create Error", failure->what());
    }
  }
  if (graph != nullptr) {
    if (const auto failure = runGuarded([&] { addGraphRows(*graph, sourceColumn, targetColumn); })) {
      showInformation(failure->what());
    }
  }
  refreshNetworkLists();
}

void CTabulinkDlg::addGraphRows(CGraph& graph, int sourceColumn, int targetColumn) {
  CNodeSet* sources = network_.findNodeSet(graph.descriptor.source);
  CNodeSet* targets = network_.findNodeSet(graph.descriptor.target);
  // A network keeps a node set for each side of each graph; a graph without
  // one would have rows or columns that belong to no node.
  if (sources == nullptr || targets == nullptr) {
    throw nsp_exception("The network has no node set for the graph " + graph.descriptor.fullText());
  }
  const bool createNodes = dialog_->isChecked(kIdCreateNodes);
  const std::string path = dialog_->controlText(kIdTablePath);

  CCommandLog log = CCommandLog::inStateFolder(CCommandLog::kAddGraphLog);
  log.tableHeading(path);
  log.line({"graph id: ", graph.descriptor.fullText()});
  CTokenizer tokenizer(path);
  CTable::beginRowPass(tokenizer);
  CProgressPass progress(*dialog_, "Add Graph", path);

  CRowPassCounts& counts = lastRowPass_;
  // The node named by `cell`, created when missing and allowed.
  const auto lookUp = [&](CNodeSet& set, const std::string& cell, std::int32_t& index) {
    index = -1;
    if (cell.empty()) return NodeLookup::EmptyCell;
    index = set.findNode(cell);
    if (index >= 0) return NodeLookup::Found;
    if (!createNodes) return NodeLookup::Missing;
    log.line({"Created a new ", set.key.type, " node with id = ", cell});
    index = set.nodeCount();
    network_.addNodes(&set, 1);
    set.setNodeId(index, cell);
    ++counts.nodesCreated;
    return NodeLookup::Found;
  };

  std::string sourceCell;
  std::string targetCell;
  while (CTable::readRowCells(tokenizer, sourceColumn, targetColumn, sourceCell, targetCell)) {
    ++counts.rowsRead;
    progress.advance(tokenizer.bytesConsumed());
    std::int32_t source = -1;
    std::int32_t target = -1;
    // The target is looked up even when the source cell is empty, so that a
    // missing target counts as the reason the row was passed over.
    if (lookUp(*sources, sourceCell, source) == NodeLookup::Missing ||
        lookUp(*targets, targetCell, target) == NodeLookup::Missing) {
      ++counts.rowsWithMissingNode;
      continue;
    }
    if (source < 0 || target < 0) {
      ++counts.rowsWithEmptyCell;
      continue;
    }
    log.line({"created edge (", sourceCell, " , ", targetCell, ")"});
    graph.setUnitEdge(source, target);
    ++counts.rowsUsed;
  }
}
