/*
 * Tells writers of network files what a network carries beyond its plain graphs, how it is
 * directed, whether it is two-mode, and which names can stand for its nodes. The functions only
 * read the network. CUniqueNodeNames builds on anyNodeIdRepeated: without a repeat it stores
 * nothing and answers the ids themselves. It keeps a reference, so the network must outlive it,
 * and nodes added after it was built have no entry in its lists.
 */
#include "model/network_file_counts.h"

#include <unordered_map>
#include <unordered_set>

#include "base/text.h"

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

CGraphDirections graphDirections(const CNetwork& network) {
  bool anyUndirected = false;
  bool anyDirected = false;
  // The conditional picks which flag to set. With no graphs both stay false, so the result is
  // neither undirected nor mixed.
  for (const CGraph& graph : network.graphs) (graph.undirected() ? anyUndirected : anyDirected) = true;
  return {anyUndirected && !anyDirected, anyUndirected && anyDirected};
}

bool isTwoModeNetwork(const CNetwork& network) {
  if (network.nodeSets.size() != 2) return false;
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
  // A dot counts only past the first character of the last path part: "dir.v1/net" and "out/.net"
  // both get the extension appended.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}

bool anyNodeIdRepeated(const CNetwork& network) {
  const auto& sets = network.nodeSets;
  for (std::size_t k = 0; k < sets.size(); ++k) {
    for (std::int32_t i = 0; i < sets[k].nodeCount(); ++i) {
      const std::string_view id = sets[k].node(i).id();
      // findNode answers the first node of an id, so any other index means an earlier node has it.
      if (sets[k].findNode(id) != i) return true;
      // Later sets are enough, since earlier ones were already compared with this one.
      for (std::size_t other = k + 1; other < sets.size(); ++other) {
        if (sets[other].findNode(id) >= 0) return true;
      }
    }
  }
  return false;
}

CUniqueNodeNames::CUniqueNodeNames(const CNetwork& network) : network_(network) {
  if (!anyNodeIdRepeated(network)) return;
  std::unordered_map<std::string_view, std::int32_t> uses;
  // Every set is counted before any name is chosen, as an id may repeat only in a later set.
  for (const CNodeSet& set : network.nodeSets) {
    for (const CNode& node : set.nodes()) ++uses[node.id()];
  }
  std::unordered_set<std::string> taken;
  for (const CNodeSet& set : network.nodeSets) {
    // An empty set gets a list too, so that positions here equal those in nodeSets.
    std::vector<std::string>& names = renamed_.emplace_back();
    names.reserve(static_cast<std::size_t>(set.nodeCount()));
    for (const CNode& node : set.nodes()) {
      const std::string id(node.id());
      std::string chosen = uses[node.id()] == 1 ? id : set.typeName() + ":" + id;
      // Two nodes "a" of type "agent" become "agent:a" and "agent:a#2". A unique id can clash as
      // well: "agent:a" in a later set "task" becomes "task:agent:a#2".
      for (std::int64_t k = 2; !taken.insert(chosen).second; ++k) {
        chosen = set.typeName() + ":" + id + "#" + intToText(k);
      }
      names.push_back(std::move(chosen));
    }
  }
}

std::size_t nodeSetIndex(const CNetwork& network, const CNodeSet* set) {
  return set == nullptr ? network.nodeSets.size() : network.positionOf(*set);
}
