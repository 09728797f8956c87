// Add Graph: each row of the table gives an edge of weight 1 from the node
// named in the source column to the node named in the target column; the
// options give it another value, join repeated pairs by a policy, make the
// graph undirected and list the rows passed over.

#include <memory>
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
#include "base/worker_pool.h"
#include "model/graph_mirror.h"
#include "table/table.h"
#include "table/table_pieces.h"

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

  CCommandLog log = CCommandLog::at(logPlace_, CCommandLog::kAddGraphLog);
  log.tableHeading(path);
  log.line("graph id: ", graph.descriptor.fullText());
  // The window's Add Graph sets unit edges that replace what is there; any
  // option makes the edges valued, joined by the policy.
  const bool valued =
      options.weightColumn >= 0 || options.duplicates != DuplicatePolicy::Last || pairOptions.undirected;
  // A large table is read on the worker pool's threads, any other by one
  // reader here.
  CWorkerPool& pool = work_.threads();
  CEdgeBatch edges(network_, graph, *sources, *targets,
                   valued ? std::optional<EdgeCombine>(combineFor(options.duplicates)) : std::nullopt,
                   pairOptions.undirected, pool);
  const std::unique_ptr<CTablePieces> pieces = CTablePieces::cut(table_, pool, work_.cut);
  const std::unique_ptr<CTokenizer> rowPass = pieces ? nullptr : table_.openRowPass();
  CProgressPass progress(*dialog_, "Add Graph", path);
  const CGraphPass pass{*sources, *targets, sourceColumn, targetColumn, pairOptions, createNodes,
                        log,      progress, lastRowPass_, edges,        report};
  if (pieces) {
    readGraphRows(*pieces, pool, pass);
  } else {
    readGraphRows(*rowPass, table_.byteSize(), pass);
  }
  edges.flush();
  closeLog(log);
}
