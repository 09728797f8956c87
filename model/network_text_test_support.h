#pragma once

// A network as lines of text a test can compare: its node sets with their
// ids, its graphs with their direction and edges.

#include <string>

#include "model/graph_test_support.h"
#include "model/network.h"

namespace tabulink_testing {

inline std::string networkText(const CNetwork& network) {
  std::string text;
  for (const CNodeSet& set : network.nodeSets) {
    text += "set " + set.typeName() + ":";
    for (const CNode& node : set.nodes()) text += " " + std::string(node.id());
    text += "\n";
  }
  for (const CGraph& graph : network.graphs) {
    text += "graph " + graph.descriptor.fullText() + (graph.undirected() ? " undirected " : " directed ") +
            dimensionsOf(graph) + ": " + edgesOf(graph) + "\n";
  }
  return text;
}

}  // namespace tabulink_testing
