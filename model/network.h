#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "model/attribute.h"
#include "model/attribute_measure.h"
#include "model/graph.h"
#include "model/graph_descriptor.h"
#include "model/network_index.h"
#include "model/node_set.h"

// The one in-memory document: node sets unique by type (letter case aside),
// graphs whose dimensions follow the sizes of their two node sets, and
// network-level properties and measures.
//
// Node sets and graphs live in deques, so a reference or pointer to one stays
// valid while more are appended; only clear() ends it. Nodes the network
// creates itself are numbered "1", "2", ... by position.
template <typename G>
class CNetworkT {
public:
  CNetworkT() { clear(); }

  // Removes graphs, node sets, properties and measures; id and timePeriod stay.
  void clear();

  // The first set whose type equals the key's (names play no part), or null.
  CNodeSet* findNodeSet(const CNodeSetKey& key);
  const CNodeSet* findNodeSet(const CNodeSetKey& key) const;
  // The set of that type: the existing one unchanged, or a new one with
  // `count` numbered nodes.
  CNodeSet& addNodeSet(const CNodeSetKey& key, std::int32_t count);
  // The position of `set` among nodeSets, or nodeSets.size() for a set of
  // none of them: constant time for a set its type finds first, so that a
  // reader may keep its nodes by their set's position.
  std::size_t positionOf(const CNodeSet& set) const;
  // Appends `count` numbered nodes to `set` and widens every graph on it;
  // nothing when `set` is null.
  void addNodes(CNodeSet* set, std::int32_t count);
  // Appends one node with `id` to `set` and widens every graph on it, as
  // addNodes of one node followed by setNodeId would; answers its index.
  std::int32_t addNode(CNodeSet& set, std::string id);
  // Widens every graph on `set` to the set's node count: for callers that
  // append many nodes to a set directly, and then fit the graphs at once.
  void fitGraphs(const CNodeSet& set);

  // The first graph whose descriptor matches `probe`, or null.
  G* findGraph(const CGraphDescriptor& probe);
  const G* findGraph(const CGraphDescriptor& probe) const;
  // A new empty graph of rowCount x columnCount; an empty id becomes the
  // descriptor's shortText(). Missing node sets are created with numbered
  // nodes. Raises when the id is taken between the two node classes, or when
  // a set has another size than asked (the graph is then not added, a set
  // created on the way stays).
  G& addGraph(const CGraphDescriptor& descriptor, std::int32_t rowCount, std::int32_t columnCount);

  // Sets and graphs may be appended to the lists directly; they are found
  // as those added here are. A set's type or a graph's descriptor changed
  // in its place once it is in the network is found under its new name
  // only after reindex().
  void reindex();

  std::string id;
  std::string timePeriod;
  std::deque<G> graphs;
  std::deque<CNodeSet> nodeSets;
  CAttributeList properties;
  CMeasureList measures;

private:
  void widenGraphs(const CNodeSet& set, std::int32_t count);
  // Brings the index up to what the lists hold; false when it cannot say
  // (a set or graph was changed in its place), which a rebuild mends.
  bool indexCurrent() const noexcept;
  void updateIndex();
  // Indexes the set or graph at the first position the index has not seen.
  void indexNextSet();
  void indexNextGraph();
  // The index's answer for `key` or `probe`; `stale` when it held an entry
  // that no longer matches.
  std::size_t indexedSet(const CNodeSetKey& key, bool& stale) const;
  std::size_t indexedGraph(const CGraphDescriptor& probe, bool& stale) const;
  // The position `indexed(stale)` answers, the index rebuilt and asked once
  // more when it held an entry that no longer matches.
  template <typename Indexed>
  std::size_t freshPosition(const Indexed& indexed);
  // The same without changing the index, so that several threads may look
  // up at once: where the index is behind or stale, `scan()` answers.
  template <typename Indexed, typename Scan>
  std::size_t position(const Indexed& indexed, const Scan& scan) const;

  // Sets and graphs put into the lists directly are found too: the index
  // takes them in at the next look-up that may change it, and a look-up
  // that may not looks through the lists while it is behind.
  CNetworkIndex index_;
};

using CNetwork = CNetworkT<CGraph>;
extern template class CNetworkT<CGraph>;
