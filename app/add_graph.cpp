// Add Graph: each row of the table gives an edge of weight 1 from the node
// named in the source column to the node named in the target column.

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/command_guard.h"
#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "app/progress_pass.h"
#include "app/tabulink_dlg.h"
#include "base/nsp_exception.h"
#include "table/table.h"
#include "table/tokenizer.h"

namespace {

enum class NodeLookup { Found, EmptyCell, Missing };

// The cells of one table row, read ahead of their handling, with their keys
// in the node sets' indexes.
struct CRowCells {
  std::string source;
  std::string target;
  CNodeIdKey sourceKey;
  CNodeIdKey targetKey;
  std::uint64_t bytesConsumed = 0;
};
constexpr std::size_t kRowsAhead = 16;
constexpr std::size_t kKeysAfter = 8;

// About how many rows a table of `tableBytes` holds, by the rows read first,
// with a quarter more for rows longer than those.
std::uint64_t expectedRows(const CRowCells* rows, std::size_t count, std::uint64_t tableBytes) {
  if (count < 2) return count;
  const std::uint64_t bytesPerRow =
      std::max<std::uint64_t>(1, (rows[count - 1].bytesConsumed - rows[0].bytesConsumed) / (count - 1));
  return tableBytes / bytesPerRow / 4 * 5;
}

// Edges wait in a batch and go into the graph together, row by row: one
// edge at a time into rows all over memory costs a cache miss or two each,
// more than reading and splitting its table row.
constexpr std::size_t kEdgeBatch = std::size_t{1} << 24;

// The batch of a row pass. flush() ends it; a pass that a failure ends still
// puts what it holds into the graph, so that the rows handled before stay
// applied (short of memory for that too). Nodes the pass creates are
// appended to their sets directly, and the network's graphs widened to them
// here, before the edges go in: once a batch, not once a node.
class CEdgeBatch {
public:
  CEdgeBatch(CNetwork& network, CGraph& graph, const CNodeSet& sources, const CNodeSet& targets)
      : network_(network), graph_(graph), sources_(sources), targets_(targets) {}
  ~CEdgeBatch() {
    try {
      flush();
    } catch (...) {
      // Already failing: the first failure is the one to show.
    }
  }
  CEdgeBatch(const CEdgeBatch&) = delete;
  CEdgeBatch& operator=(const CEdgeBatch&) = delete;

  void add(std::int32_t row, std::int32_t column) {
    cells_.push_back(static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint32_t>(column));
    if (cells_.size() == kEdgeBatch) flush();
  }
  // Sizes the batch for about `count` more edges, so that on a large table
  // it is not copied over and over as it grows.
  void expect(std::uint64_t count) {
    cells_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(kEdgeBatch, cells_.size() + count)));
  }
  void flush() {
    network_.fitGraphs(sources_);
    network_.fitGraphs(targets_);
    graph_.setUnitEdges(cells_);
  }

private:
  CNetwork& network_;
  CGraph& graph_;
  const CNodeSet& sources_;
  const CNodeSet& targets_;
  CLargeArray<std::uint64_t> cells_;
};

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
  log.line("graph id: ", graph.descriptor.fullText());
  const std::unique_ptr<CTokenizer> rowPass = table_.openRowPass();
  CTokenizer& tokenizer = *rowPass;
  CProgressPass progress(*dialog_, "Add Graph", path);

  CRowPassCounts& counts = lastRowPass_;
  // The node named by `cell`, created when missing and allowed.
  const auto lookUp = [&](CNodeSet& set, const std::string& cell, const CNodeIdKey& key, std::int32_t& index) {
    index = -1;
    if (cell.empty()) return NodeLookup::EmptyCell;
    if (!createNodes) {
      index = set.findNode(cell, key);
      return index >= 0 ? NodeLookup::Found : NodeLookup::Missing;
    }
    bool appended = false;
    index = set.findOrAppendNode(cell, key, appended);
    if (appended) {
      log.line("Created a new ", set.key.type, " node with id = ", cell);
      ++counts.nodesCreated;
    }
    return NodeLookup::Found;
  };

  CEdgeBatch edges(network_, graph, *sources, *targets);
  const auto addRow = [&](const CRowCells& row) {
    ++counts.rowsRead;
    progress.advance(row.bytesConsumed);
    std::int32_t source = -1;
    std::int32_t target = -1;
    // The target is looked up even when the source cell is empty, so that a
    // missing target counts as the reason the row was passed over.
    if (lookUp(*sources, row.source, row.sourceKey, source) == NodeLookup::Missing ||
        lookUp(*targets, row.target, row.targetKey, target) == NodeLookup::Missing) {
      ++counts.rowsWithMissingNode;
      return;
    }
    if (source < 0 || target < 0) {
      ++counts.rowsWithEmptyCell;
      return;
    }
    log.line("created edge (", row.source, " , ", row.target, ")");
    edges.add(source, target);
    ++counts.rowsUsed;
  };

  // Rows are read ahead of their handling, kRowsAhead of them, and the index
  // entries of a row's cells asked for as soon as its keys are worked out,
  // so that over a large node set the look-ups wait for memory together
  // rather than one after the other, a few at a time. (A row's keys are
  // worked out kKeysAfter rows after it is read, not at once: a cell just
  // written cannot be read back at full speed.) The rows are handled one by
  // one in table order, as if read singly; a row that fails to read ends the
  // pass after the rows read before it.
  std::array<CRowCells, kRowsAhead> rows;
  std::size_t read = 0;
  std::size_t keyed = 0;
  std::size_t handled = 0;
  const auto keyNextRow = [&] {
    CRowCells& row = rows[keyed++ % kRowsAhead];
    row.sourceKey = nodeIdKey(row.source);
    row.targetKey = nodeIdKey(row.target);
    sources->prefetchNode(row.sourceKey);
    targets->prefetchNode(row.targetKey);
  };
  const std::uint64_t tableBytes = table_.byteSize();
  std::exception_ptr failure;
  for (;;) {
    if (read - handled == kRowsAhead) addRow(rows[handled++ % kRowsAhead]);
    CRowCells& row = rows[read % kRowsAhead];
    try {
      if (!CTable::readRowCells(tokenizer, sourceColumn, targetColumn, row.source, row.target)) break;
    } catch (...) {
      failure = std::current_exception();
      break;
    }
    row.bytesConsumed = tokenizer.bytesConsumed();
    ++read;
    if (read - keyed > kKeysAfter) keyNextRow();
    if (read == kRowsAhead) edges.expect(expectedRows(rows.data(), kRowsAhead, tableBytes));
  }
  while (keyed < read) keyNextRow();
  while (handled < read) addRow(rows[handled++ % kRowsAhead]);
  if (failure) std::rethrow_exception(failure);
  edges.flush();
  closeLog(log);
}
