/*
 * Ties a graph to the network positions of its source and target node sets, which may be larger
 * than the graph but not smaller.
 */
#include "model/written_edges.h"

#include "base/nsp_exception.h"
#include "model/network_file_counts.h"

CWrittenEdges::CWrittenEdges(const CNetwork& network, const CGraph& graph)
    : graph_(graph), halfOnly_(graph.undirected() && graph.descriptor.isOneMode()) {
  const CNodeSet* rowSet = network.findNodeSet(graph.descriptor.source);
  const CNodeSet* columnSet = network.findNodeSet(graph.descriptor.target);
  // The null tests come first because the counts are read through these pointers.
  if (rowSet == nullptr || columnSet == nullptr || graph.rowCount() > rowSet->nodeCount() ||
      graph.columnCount() > columnSet->nodeCount()) {
    throw nsp_exception("The graph " + graph.descriptor.fullText() + " does not match the sizes of its node sets.");
  }
  rows = nodeSetIndex(network, rowSet);
  columns = nodeSetIndex(network, columnSet);
}
