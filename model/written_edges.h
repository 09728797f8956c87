#pragma once

// What the writers of network files share about a graph's edges.

#include <cstddef>
#include <cstdint>

#include "model/network.h"

// A graph as a file writes its edges: between the node sets at `rows` and
// `columns` (positions among the network's), an undirected one-mode graph's
// pair of mirrored edges of one weight written once, from above the
// diagonal. Raises "The graph ... does not match the sizes of its node sets."
// for a graph whose node sets are missing or smaller than it.
class CWrittenEdges {
public:
  CWrittenEdges(const CNetwork& network, const CGraph& graph);

  // Whether the file leaves out the edge of `weight` at (row, column).
  bool leavesOut(std::int32_t row, std::int32_t column, float weight) const {
    if (!halfOnly_ || column >= row) return false;
    const auto* mirror = graph_.findEdge(column, row);
    return mirror != nullptr && mirror->value == weight;
  }

  std::size_t rows = 0;
  std::size_t columns = 0;

private:
  const CGraph& graph_;
  bool halfOnly_ = false;
};
