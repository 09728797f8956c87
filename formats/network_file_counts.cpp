/*
 * Walks a network once to total its properties, measures, titles and edge attributes, tells
 * whether it has the shape of a two-mode network, and derives the name of a companion file from a
 * path.
 */
#include "formats/network_file_counts.h"

CNetworkExtras countNetworkExtras(const CNetwork& network) {
  CNetworkExtras extras;
  extras.networkProperties = static_cast<std::int64_t>(network.properties.size());
  extras.measures = static_cast<std::int64_t>(network.measures.size());
  extras.timePeriod = !network.timePeriod.empty();
  for (const CNodeSet& set : network.nodeSets) {
    for (const CNode& node : set.nodes()) {
      extras.nodeProperties += static_cast<std::int64_t>(node.properties().size());
      extras.measures += static_cast<std::int64_t>(node.measures().size());
      if (!node.title().empty()) ++extras.nodeTitles;
    }
  }
  for (const CGraph& graph : network.graphs) {
    extras.graphProperties += static_cast<std::int64_t>(graph.properties.size());
    extras.measures += static_cast<std::int64_t>(graph.measures.size());
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      for (const auto& entry : graph.row(row)) {
        extras.edgeAttributes += static_cast<std::int64_t>(entry.edge().attributes().size());
      }
    }
  }
  return extras;
}

bool isTwoModeNetwork(const CNetwork& network) {
  if (network.nodeSets.size() != 2) return false;
  // With two node sets and no graphs nothing contradicts the two-mode shape, so the answer is
  // true.
  for (const CGraph& graph : network.graphs) {
    if (!typeEquals(graph.descriptor.source, network.nodeSets[0].key) ||
        !typeEquals(graph.descriptor.target, network.nodeSets[1].key)) {
      return false;
    }
  }
  return true;
}

std::string withExtension(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot counts when it comes after the last slash and not directly behind it: dir/a.net gives
  // dir/a.clu, while a.b/net and dir/.net keep their whole name and become a.b/net.clu and
  // dir/.net.clu.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}
