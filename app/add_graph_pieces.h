#pragma once

// Add Graph over a table cut into pieces, on the worker pool's threads, with
// what one thread reading the whole table gives: the same nodes in the same
// order, the same edges, log lines, counts and progress reports, and a failure
// that ends the pass after the same rows.

#include "app/add_graph_options.h"
#include "model/network.h"

class CCommandLog;
class CEdgeBatch;
class CProgressPass;
class CTablePieces;
struct CRowPassCounts;

// Everything an Add Graph pass works with besides its table.
struct CGraphPass {
  CNodeSet& sources;
  CNodeSet& targets;
  int sourceColumn;
  int targetColumn;
  const CAddGraphOptions& options;  // without a report of the rows passed over
  bool createNodes;
  CCommandLog& log;
  CProgressPass& progress;
  CRowPassCounts& counts;
  CEdgeBatch& edges;
};

// Reads the rows of `pieces` into `pass`: cells split, keyed and looked up,
// the names no node has yet gathered and put in the order they first appear,
// and log lines and edges made, piece by piece on the threads; nodes created,
// and the pieces' counts, progress, lines and edges handed on, in table order
// on the caller.
void addGraphPieces(const CTablePieces& pieces, const CGraphPass& pass);
