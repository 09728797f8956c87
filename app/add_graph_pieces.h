#pragma once

// Add Graph's pass over a table's rows. A large table is cut into pieces
// read on the worker pool's threads; any other is read by one reader, a
// piece of rows at a time, through the same steps on the caller. Both give
// the same nodes in the same order, the same edges, log lines, report lines,
// counts and progress reports, and a failure that ends the pass after the
// same rows.

#include <cstdint>

#include "app/add_graph_options.h"
#include "model/network.h"

class CCommandLog;
class CEdgeBatch;
class CPassedOverReport;
class CProgressPass;
class CTablePieces;
class CTokenizer;
class CWorkerPool;
struct CRowPassCounts;

// Everything an Add Graph pass works with besides its table.
struct CGraphPass {
  CNodeSet& sources;
  CNodeSet& targets;
  int sourceColumn;
  int targetColumn;
  const CAddGraphOptions& options;  // undirected also for a graph that mirrors its edges
  bool createNodes;
  CCommandLog& log;
  CProgressPass& progress;
  CRowPassCounts& counts;
  CEdgeBatch& edges;
  CPassedOverReport* report;  // null: the rows passed over are not listed
};

// Reads the rows of a table into `pass`: cells split, keyed and looked up,
// the names no node has yet made into nodes in the order they first appear,
// and log lines, report lines and edges made and handed on in table order.
// Those of `pieces` on the threads of `pool`; those of the row pass
// `tokenizer` on the caller, `tableBytes` being the table's size (0: not
// known).
void readGraphRows(const CTablePieces& pieces, CWorkerPool& pool, const CGraphPass& pass);
void readGraphRows(CTokenizer& tokenizer, std::uint64_t tableBytes, const CGraphPass& pass);
