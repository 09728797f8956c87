/*
 * Keeps a document's node sets, its graphs and a position index over both lists in step with one
 * another. Look-ups on a changeable network first let the index take in whatever was appended, and
 * rebuild it once if an entry turns out stale; const look-ups never touch it and scan the lists
 * instead. Additions start with such a look-up, so the index has caught up and the new entry is
 * the next it has to cover. Sets and graphs are tied by type alone, so growing a set means
 * widening the graphs whose source or target has its type.
 */
#include "model/network.h"

#include "base/nsp_exception.h"
#include "base/text.h"

namespace {

void appendNumberedNodes(CNodeSet& set, std::int32_t count) {
  const std::int32_t first = set.nodeCount();
  // Ids go on from the nodes already there: two nodes added to a set of three become "4" and "5".
  // The sum is taken in 64 bits, so the id of the highest index does not overflow.
  for (std::int32_t i = first; i < first + count; ++i) set.appendNode(CNode(intToText(std::int64_t{i} + 1)));
}

// The first position below `count` where `holds` is true, or kNone.
template <typename Holds>
std::size_t firstWhere(std::size_t count, const Holds& holds) {
  for (std::size_t k = 0; k < count; ++k) {
    if (holds(k)) return k;
  }
  return CNetworkIndex::kNone;
}

}  // namespace

template <typename G>
bool CNetworkT<G>::indexCurrent() const noexcept {
  // Compares counts only. A type or descriptor changed in its place leaves them equal, and shows
  // up only when a look-up sets `stale`.
  return index_.coveredSets() == nodeSets.size() && index_.coveredGraphs() == graphs.size();
}

template <typename G>
void CNetworkT<G>::indexNextSet() {
  const CNodeSetKey& key = nodeSets[index_.coveredSets()].key;
  index_.addSet(key.type, [&](std::size_t at) { return typeEquals(nodeSets[at].key, key); });
}

template <typename G>
void CNetworkT<G>::indexNextGraph() {
  const CGraphDescriptor& descriptor = graphs[index_.coveredGraphs()].descriptor;
  // Two tests go to the index: the same pair of node classes, and the same pair with the same id,
  // since one pair may carry several graphs.
  const auto samePair = [&](std::size_t at) {
    const CGraphDescriptor& earlier = graphs[at].descriptor;
    return typeEquals(earlier.source, descriptor.source) && typeEquals(earlier.target, descriptor.target);
  };
  index_.addGraph(descriptor.source.type, descriptor.target.type, descriptor.id, samePair,
                  [&](std::size_t at) { return samePair(at) && graphs[at].descriptor.id == descriptor.id; });
}

template <typename G>
void CNetworkT<G>::updateIndex() {
  // A list shorter than what the index covers has lost entries, so the positions it holds may be
  // wrong and it starts again from nothing.
  if (index_.coveredSets() > nodeSets.size() || index_.coveredGraphs() > graphs.size()) index_.clear();
  while (index_.coveredSets() < nodeSets.size()) indexNextSet();
  while (index_.coveredGraphs() < graphs.size()) indexNextGraph();
}

template <typename G>
void CNetworkT<G>::reindex() {
  index_.clear();
  updateIndex();
}

template <typename G>
std::size_t CNetworkT<G>::indexedSet(const CNodeSetKey& key, bool& stale) const {
  return index_.findSet(
      key.type, [&](std::size_t at) { return typeEquals(nodeSets[at].key, key); }, stale);
}

template <typename G>
std::size_t CNetworkT<G>::indexedGraph(const CGraphDescriptor& probe, bool& stale) const {
  return index_.findGraph(
      probe.source.type, probe.target.type, probe.id,
      [&](std::size_t at) { return graphs[at].descriptor.matches(probe); }, stale);
}

template <typename G>
void CNetworkT<G>::clear() {
  index_.clear();
  graphs.clear();
  properties.clear();
  // Measures go too: kept, they would pass from one document into the next.
  measures.clear();
  nodeSets.clear();
}

template <typename G>
template <typename Indexed>
std::size_t CNetworkT<G>::freshPosition(const Indexed& indexed) {
  // Must come before the question: an entry not yet indexed would be missed without `stale` being
  // set, and the miss taken as final.
  updateIndex();
  bool stale = false;
  const std::size_t at = indexed(stale);
  if (at != CNetworkIndex::kNone || !stale) return at;
  reindex();  // a set's type or a graph's descriptor changed in its place
  return indexed(stale);
}

template <typename G>
template <typename Indexed, typename Scan>
std::size_t CNetworkT<G>::position(const Indexed& indexed, const Scan& scan) const {
  // Being behind counts as stale from the start, so the index is not asked at all. Once it is
  // current, a miss without a stale entry is final and saves the scan.
  bool stale = !indexCurrent();
  if (!stale) {
    const std::size_t at = indexed(stale);
    if (at != CNetworkIndex::kNone || !stale) return at;
  }
  return scan();
}

template <typename G>
CNodeSet* CNetworkT<G>::findNodeSet(const CNodeSetKey& key) {
  const std::size_t at = freshPosition([&](bool& stale) { return indexedSet(key, stale); });
  return at == CNetworkIndex::kNone ? nullptr : &nodeSets[at];
}

template <typename G>
const CNodeSet* CNetworkT<G>::findNodeSet(const CNodeSetKey& key) const {
  const auto sameType = [&](std::size_t k) { return typeEquals(nodeSets[k].key, key); };
  const std::size_t at = position([&](bool& stale) { return indexedSet(key, stale); },
                                  [&] { return firstWhere(nodeSets.size(), sameType); });
  return at == CNetworkIndex::kNone ? nullptr : &nodeSets[at];
}

template <typename G>
std::size_t CNetworkT<G>::positionOf(const CNodeSet& set) const {
  bool stale = !indexCurrent();
  if (!stale) {
    const std::size_t at = indexedSet(set.key, stale);
    // The index looks by type, so it may answer another set of the same type; only the address
    // tells that it is this one.
    if (at != CNetworkIndex::kNone && &nodeSets[at] == &set) return at;
  }
  // A set behind another of its type, put into the list directly.
  const std::size_t at = firstWhere(nodeSets.size(), [&](std::size_t k) { return &nodeSets[k] == &set; });
  return at == CNetworkIndex::kNone ? nodeSets.size() : at;
}

template <typename G>
CNodeSet& CNetworkT<G>::addNodeSet(const CNodeSetKey& key, std::int32_t count) {
  // An existing set comes back whatever its size, and `count` is ignored; addGraph therefore
  // compares the sizes itself.
  if (CNodeSet* existing = findNodeSet(key)) return *existing;
  CNodeSet& set = nodeSets.emplace_back(key);
  indexNextSet();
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
    // Both tests can hold for one graph: a 3x3 graph within one set becomes 5x5 when two nodes are
    // added.
    if (typeEquals(graph.descriptor.source, set.key)) graph.addRows(count);
    if (typeEquals(graph.descriptor.target, set.key)) graph.addColumns(count);
  }
}

template <typename G>
void CNetworkT<G>::fitGraphs(const CNodeSet& set) {
  // Adds only what is lacking, unlike widenGraphs, so a second call changes nothing: with a set of
  // five nodes, a graph of three rows gains two, then none. A graph larger than its set is not cut
  // down.
  for (G& graph : graphs) {
    if (graph.rowCount() < set.nodeCount() && typeEquals(graph.descriptor.source, set.key)) {
      graph.addRows(set.nodeCount() - graph.rowCount());
    }
    if (graph.columnCount() < set.nodeCount() && typeEquals(graph.descriptor.target, set.key)) {
      graph.addColumns(set.nodeCount() - graph.columnCount());
    }
  }
}

template <typename G>
std::int32_t CNetworkT<G>::addNode(CNodeSet& set, std::string nodeId) {
  const std::int32_t index = set.appendNode(CNode(std::move(nodeId)));
  widenGraphs(set, 1);
  return index;
}

template <typename G>
G* CNetworkT<G>::findGraph(const CGraphDescriptor& probe) {
  const std::size_t at = freshPosition([&](bool& stale) { return indexedGraph(probe, stale); });
  return at == CNetworkIndex::kNone ? nullptr : &graphs[at];
}

template <typename G>
const G* CNetworkT<G>::findGraph(const CGraphDescriptor& probe) const {
  // The same test as in indexedGraph, so index and scan agree on what matches.
  const auto matching = [&](std::size_t k) { return graphs[k].descriptor.matches(probe); };
  const std::size_t at = position([&](bool& stale) { return indexedGraph(probe, stale); },
                                  [&] { return firstWhere(graphs.size(), matching); });
  return at == CNetworkIndex::kNone ? nullptr : &graphs[at];
}

template <typename G>
G& CNetworkT<G>::addGraph(const CGraphDescriptor& descriptor, std::int32_t rowCount, std::int32_t columnCount) {
  CGraphDescriptor copy = descriptor;
  // Filled in before the look-up, so that a graph with no id is checked for a clash under the id
  // it will really carry.
  if (copy.id.empty()) copy.id = copy.shortText();
  // Checked before any node set is made, so a taken id leaves the network's lists as they were.
  // The look-up also brings the index up to date for indexNextGraph below.
  if (findGraph(copy) != nullptr) {
    throw nsp_exception("Could not add the graph because a graph with the same id exists: " + copy.id);
  }
  const CNodeSet& sources = addNodeSet(copy.source, rowCount);
  // With one class on both sides this finds the set from the line before. Asking for 3 rows and 4
  // columns there raises on the columns, as the set has 3 nodes.
  const CNodeSet& targets = addNodeSet(copy.target, columnCount);
  if (sources.nodeCount() != rowCount) {
    throw nsp_exception("Could not add the graph " + copy.fullText() + " because it has " + intToText(rowCount) +
                        " row nodes, whereas it should have " + intToText(sources.nodeCount()) + ".");
  }
  if (targets.nodeCount() != columnCount) {
    throw nsp_exception("Could not add the graph " + copy.fullText() + " because it has " + intToText(columnCount) +
                        " column nodes, whereas it should have " + intToText(targets.nodeCount()) + ".");
  }
  G& graph = graphs.emplace_back();
  // The descriptor has to be in place before indexNextGraph, which reads it from the list.
  graph.descriptor = std::move(copy);
  indexNextGraph();
  graph.resize(rowCount, columnCount);
  graph.setUndirected(false);
  return graph;
}

// The member bodies are visible only here and the header declares this instance extern, so a
// network of another graph type needs its own line.
template class CNetworkT<CGraph>;
