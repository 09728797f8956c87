// Add Graph: each row of the table gives an edge of weight 1 from the node
// named in the source column to the node named in the target column; the
// options give it another value, join repeated pairs by a policy, make the
// graph undirected and list the rows passed over.

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/add_graph_pieces.h"
#include "app/command_guard.h"
#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "app/edge_batch.h"
#include "app/passed_over_report.h"
#include "app/progress_pass.h"
#include "app/tabulink_dlg.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/tokenizer.h"
#include "base/worker_pool.h"
#include "model/graph_mirror.h"
#include "table/table.h"
#include "table/table_pieces.h"

namespace {

enum class NodeLookup { Found, EmptyCell, Missing };

// The cells of one table row, read ahead of their handling, with their keys
// in the node sets' indexes.
struct CRowCells {
  std::string source;
  std::string target;
  std::string weight;  // with a weight column and a report
  float value = 1;     // the weight read
  std::string text;    // the row as read, for a report of the rows passed over
  std::int64_t line = 0;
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

}  // namespace

void CTabulinkDlg::onAddGraph() { addGraph(CAddGraphOptions{}); }

void CTabulinkDlg::addGraph(const CAddGraphOptions& options) {
  const int sourceColumn = dialog_->selectedListIndex(kIdSourceColumn);
  const int targetColumn = dialog_->selectedListIndex(kIdTargetColumn);
  const CGraphDescriptor descriptor(dialog_->selectedListText(kIdSourceNodeSet),
                                    dialog_->selectedListText(kIdTargetNodeSet), dialog_->controlText(kIdGraphName));
  lastRowPass_ = {};

  std::optional<CPassedOverReport> report;
  CGraph* graph = network_.findGraph(descriptor);
  // What the options cannot do fails before anything changes.
  if (const auto failure = runGuarded([&] {
        if (options.undirected && !descriptor.isOneMode()) {
          throw nsp_exception("An undirected graph joins the nodes of one node set, not " + descriptor.shortText());
        }
        if (options.undirected && graph != nullptr && !graph->undirected()) {
          throw nsp_exception("The graph " + graph->descriptor.fullText() +
                              " is directed; only a new graph can be made undirected");
        }
        if (!options.passedOverPath.empty()) report.emplace(options.passedOverPath);
      })) {
    return showInformation(failure->what());
  }

  if (graph == nullptr) {
    if (const auto failure = runGuarded([&] {
          const std::int32_t rowCount = network_.addNodeSet(descriptor.source, 0).nodeCount();
          const std::int32_t columnCount = network_.addNodeSet(descriptor.target, 0).nodeCount();
          graph = &network_.addGraph(descriptor, rowCount, columnCount);
          graph->setUndirected(options.undirected);
        })) {
      showFailure("Graph Create Error", failure->what());
    }
  }
  if (graph != nullptr) {
    if (const auto failure = runGuarded([&] {
          // The rows passed over before a failure are listed too.
          try {
            addGraphRows(*graph, sourceColumn, targetColumn, options, report ? &*report : nullptr);
          } catch (...) {
            if (report) runGuarded([&] { report->commit(); });
            throw;
          }
          if (report) report->commit();
        })) {
      showInformation(failure->what());
    }
  }
  refreshNetworkLists();
}

void CTabulinkDlg::addGraphRows(CGraph& graph, int sourceColumn, int targetColumn, const CAddGraphOptions& options,
                                CPassedOverReport* report) {
  CNodeSet* sources = network_.findNodeSet(graph.descriptor.source);
  CNodeSet* targets = network_.findNodeSet(graph.descriptor.target);
  // A network keeps a node set for each side of each graph; a graph without
  // one would have rows or columns that belong to no node.
  if (sources == nullptr || targets == nullptr) {
    throw nsp_exception("The network has no node set for the graph " + graph.descriptor.fullText());
  }
  const bool createNodes = dialog_->isChecked(kIdCreateNodes);
  const std::string path = dialog_->controlText(kIdTablePath);
  // An undirected graph stays one edge a pair whatever the step says: a row
  // sets both of its cells, to one value joined under the step's policy.
  CAddGraphOptions pairOptions = options;
  pairOptions.undirected = options.undirected || mirrorsEdges(graph);
  const bool undirected = pairOptions.undirected;

  CCommandLog log = CCommandLog::at(logPlace_, CCommandLog::kAddGraphLog);
  log.tableHeading(path);
  log.line("graph id: ", graph.descriptor.fullText());
  // The window's Add Graph sets unit edges that replace what is there; any
  // option makes the edges valued, joined by the policy.
  const bool weighted = options.weightColumn >= 0;
  const bool valued = weighted || options.duplicates != DuplicatePolicy::Last || undirected;
  CEdgeBatch edges(network_, graph, *sources, *targets,
                   valued ? std::optional<EdgeCombine>(combineFor(options.duplicates)) : std::nullopt,
                   undirected);
  CRowPassCounts& counts = lastRowPass_;
  // A large table is read on the worker pool's threads, unless its passed-over
  // rows are to be listed.
  if (report == nullptr) {
    if (const std::unique_ptr<CTablePieces> pieces = CTablePieces::cut(table_, CWorkerPool::current())) {
      CProgressPass progress(*dialog_, "Add Graph", path);
      addGraphPieces(*pieces, {*sources, *targets, sourceColumn, targetColumn, pairOptions, createNodes, log,
                               progress, counts, edges});
      edges.flush();
      return closeLog(log);
    }
  }
  const std::unique_ptr<CTokenizer> rowPass = table_.openRowPass();
  CTokenizer& tokenizer = *rowPass;
  CProgressPass progress(*dialog_, "Add Graph", path);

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

  const auto passOver = [&](const CRowCells& row, std::int64_t& count, std::string_view reason) {
    ++count;
    if (report != nullptr) report->add(row.line, reason, row.text);
  };
  const auto addRow = [&](const CRowCells& row) {
    ++counts.rowsRead;
    progress.advance(row.bytesConsumed);
    // A weight that is not a number passes the row over before any node is
    // looked up, so that such a row creates none.
    float value = 1;
    if (weighted) {
      if (std::isnan(row.value)) return passOver(row, counts.rowsWithBadWeight, "weight not a number");
      if (options.duplicates != DuplicatePolicy::Count) value = row.value;
    }
    std::int32_t source = -1;
    std::int32_t target = -1;
    // The target is looked up even when the source cell is empty, so that a
    // missing target counts as the reason the row was passed over.
    if (lookUp(*sources, row.source, row.sourceKey, source) == NodeLookup::Missing) {
      return passOver(row, counts.rowsWithMissingNode, "no such source node");
    }
    if (lookUp(*targets, row.target, row.targetKey, target) == NodeLookup::Missing) {
      return passOver(row, counts.rowsWithMissingNode, "no such target node");
    }
    if (source < 0) return passOver(row, counts.rowsWithEmptyCell, "empty source");
    if (target < 0) return passOver(row, counts.rowsWithEmptyCell, "empty target");
    log.line("created edge (", row.source, " , ", row.target, ")");
    if (!valued) {
      edges.add(source, target);
    } else if (undirected) {
      edges.add(std::min(source, target), std::max(source, target), value);
    } else {
      edges.add(source, target, value);
    }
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
  const int columns[] = {sourceColumn, targetColumn, options.weightColumn};
  // A weight is read as soon as its row: its cell is a view into the line.
  const auto readRow = [&](CRowCells& row) {
    if (report != nullptr) {
      std::string* const cells[] = {&row.source, &row.target, &row.weight};
      const bool rowRead = CTable::readRow(tokenizer, columns, cells, row.line, &row.text);
      if (weighted) row.value = wholeNumber(row.weight);
      return rowRead;
    }
    if (weighted) {
      std::string_view weight;
      const bool rowRead =
          CTable::readRowCells(tokenizer, sourceColumn, targetColumn, options.weightColumn, row.source, row.target, weight);
      row.value = wholeNumber(weight);
      return rowRead;
    }
    return CTable::readRowCells(tokenizer, sourceColumn, targetColumn, row.source, row.target);
  };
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
      if (!readRow(row)) break;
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
