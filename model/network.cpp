/*
 * Keeps a document's node sets and graphs in step: a graph has as many rows as its source set has
 * nodes and as many columns as its target set. Sets are found by type, and addGraph builds on that
 * lookup to create or reuse both sets before it appends a graph. Growing a set through addNode or
 * addNodes widens its graphs at once; code that appends to a set directly has to call fitGraphs
 * afterwards.
 */
#include "model/network.h"

#include "base/nsp_exception.h"
#include "base/text.h"

namespace {

void appendNumberedNodes(CNodeSet& set, std::int32_t count) {
  const std::int32_t first = set.nodeCount();
  // Ids continue from the set's size: two nodes added to a set of three become "4" and "5". The
  // sum is taken in 64 bits so that the last 32-bit index cannot overflow.
  for (std::int32_t i = first; i < first + count; ++i) set.appendNode(CNode(intToText(std::int64_t{i} + 1)));
}

}  // namespace

template <typename G>
void CNetworkT<G>::clear() {
  graphs.clear();
  properties.clear();
  // Measures go too: kept, they would pass from one document into the next.
  measures.clear();
  nodeSets.clear();
}

template <typename G>
CNodeSet* CNetworkT<G>::findNodeSet(const CNodeSetKey& key) {
  for (CNodeSet& set : nodeSets) {
    if (typeEquals(set.key, key)) return &set;
  }
  return nullptr;
}

template <typename G>
const CNodeSet* CNetworkT<G>::findNodeSet(const CNodeSetKey& key) const {
  return const_cast<CNetworkT*>(this)->findNodeSet(key);
}

template <typename G>
CNodeSet& CNetworkT<G>::addNodeSet(const CNodeSetKey& key, std::int32_t count) {
  if (CNodeSet* existing = findNodeSet(key)) return *existing;
  CNodeSet& set = nodeSets.emplace_back(key);
  appendNumberedNodes(set, count);
  return set;
}

template <typename G>
void CNetworkT<G>::addNodes(CNodeSet* set, std::int32_t count) {
  if (set == nullptr) return;
  appendNumberedNodes(*set, count);
  widenGraphs(*set, count);
}

template <typename G>
void CNetworkT<G>::widenGraphs(const CNodeSet& set, std::int32_t count) {
  for (G& graph : graphs) {
    // Two separate tests, not an either-or: a graph from a set to itself needs both new rows and
    // new columns.
    if (typeEquals(graph.descriptor.source, set.key)) graph.addRows(count);
    if (typeEquals(graph.descriptor.target, set.key)) graph.addColumns(count);
  }
}

template <typename G>
void CNetworkT<G>::fitGraphs(const CNodeSet& set) {
  for (G& graph : graphs) {
    // Adds just the shortfall, so a graph of 3 rows on a set of 10 nodes gets 7, and a second call
    // adds none. The cheap size test goes first and spares the text comparison for graphs that
    // already fit.
    if (graph.rowCount() < set.nodeCount() && typeEquals(graph.descriptor.source, set.key)) {
      graph.addRows(set.nodeCount() - graph.rowCount());
    }
    if (graph.columnCount() < set.nodeCount() && typeEquals(graph.descriptor.target, set.key)) {
      graph.addColumns(set.nodeCount() - graph.columnCount());
    }
  }
}

template <typename G>
std::int32_t CNetworkT<G>::addNode(CNodeSet& set, std::string id) {
  const std::int32_t index = set.appendNode(CNode(std::move(id)));
  widenGraphs(set, 1);
  return index;
}

template <typename G>
G* CNetworkT<G>::findGraph(const CGraphDescriptor& probe) {
  for (G& graph : graphs) {
    if (graph.descriptor.matches(probe)) return &graph;
  }
  return nullptr;
}

template <typename G>
const G* CNetworkT<G>::findGraph(const CGraphDescriptor& probe) const {
  return const_cast<CNetworkT*>(this)->findGraph(probe);
}

template <typename G>
G& CNetworkT<G>::addGraph(const CGraphDescriptor& descriptor, std::int32_t rowCount, std::int32_t columnCount) {
  CGraphDescriptor copy = descriptor;
  // Must come before the search: an empty id in a probe matches any graph between the two classes,
  // so the new graph would be refused beside one with a different id.
  if (copy.id.empty()) copy.id = copy.shortText();
  if (findGraph(copy) != nullptr) {
    throw nsp_exception("Could not add the graph because a graph with the same id exists: " + copy.id);
  }
  const CNodeSet& sources = addNodeSet(copy.source, rowCount);
  // When both types are equal this returns the set made or found just above, and columnCount is
  // then checked against that set's size.
  const CNodeSet& targets = addNodeSet(copy.target, columnCount);
  if (sources.nodeCount() != rowCount) {
    throw nsp_exception("Could not add the graph " + copy.fullText() + " because it has " + intToText(rowCount) +
                        " row nodes, whereas it should have " + intToText(sources.nodeCount()) + ".");
  }
  if (targets.nodeCount() != columnCount) {
    throw nsp_exception("Could not add the graph " + copy.fullText() + " because it has " + intToText(columnCount) +
                        " column nodes, whereas it should have " + intToText(targets.nodeCount()) + ".");
  }
  // Appended only after the checks, so a refused call leaves no half-made graph behind.
  G& graph = graphs.emplace_back();
  graph.descriptor = std::move(copy);
  graph.resize(rowCount, columnCount);
  graph.setUndirected(false);
  return graph;
}

template class CNetworkT<CGraph>;
