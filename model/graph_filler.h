#pragma once

// The graphs that a reader of a network file fills edge by edge.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "model/network.h"

// Finds or makes each graph by its pair of node sets and its id, and gathers
// its edges to put them in together (combineEdges): one at a time into rows
// all over memory, they cost a cache miss or two each. What the graphs hold
// at the end is what setting each edge in turn would leave.
class CGraphFiller {
public:
  explicit CGraphFiller(CNetwork& network) : network_(network) {}

  // The graph from `rows` to `columns` (node sets of the network) with that
  // id, its node classes for an empty one; a new graph is undirected as
  // `undirected` says. Answers its number for place().
  std::size_t graphOf(const CNodeSet& rows, const CNodeSet& columns, std::string_view id, bool undirected);
  const CGraph& graph(std::size_t which) const { return *filled_[which].graph; }

  // Sets the edge (from, to) of the graph to `weight`; in an undirected
  // one-mode graph also (to, from) where that cell has no edge yet.
  void place(std::size_t which, std::int32_t from, std::int32_t to, float weight);
  // The same for an edge that may carry attributes: set at once, after the
  // edges gathered before it.
  void place(std::size_t which, std::int32_t from, std::int32_t to, CGraph::Edge edge);

  // Puts every edge gathered into its graph; for the end of the read.
  void finish();

private:
  struct CFilled {
    CGraph* graph = nullptr;
    bool mirrored = false;                // undirected and one-mode
    CCellValuesT<CGraph::Value> mirrors;  // set only where their cell is empty
    CCellValuesT<CGraph::Value> edges;    // replacing what is there
  };
  void flush(CFilled& filled);

  CNetwork& network_;
  std::deque<CFilled> filled_;
  std::map<std::tuple<const CNodeSet*, const CNodeSet*, std::string>, std::size_t> numbers_;
  // The graph asked for last, which most edges ask for again.
  std::size_t last_ = 0;
  const CNodeSet* lastRows_ = nullptr;
  const CNodeSet* lastColumns_ = nullptr;
  std::string lastId_;
};
