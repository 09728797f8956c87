#pragma once

// Counts of what a network carries besides nodes, graphs and weights, for
// writers that say what their format left behind.

#include "base/left_behind.h"
#include "model/network.h"

struct CNetworkExtras {
  std::int64_t nodeProperties = 0;  // values, over every node
  std::int64_t nodeTitles = 0;
  std::int64_t edgeAttributes = 0;  // values, over every edge
  std::int64_t networkProperties = 0;
  std::int64_t graphProperties = 0;
  std::int64_t measures = 0;  // of the network, its graphs and its nodes
  bool timePeriod = false;
};

CNetworkExtras countNetworkExtras(const CNetwork& network);

// Whether the network's node sets and graphs are those of a two-mode
// network: two sets, every graph from the first to the second.
bool isTwoModeNetwork(const CNetwork& network);

// The file's name with its last extension replaced by `extension` (".clu"),
// or `extension` appended when the name has none.
std::string withExtension(const std::string& path, std::string_view extension);
