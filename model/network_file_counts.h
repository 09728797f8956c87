#pragma once

// Counts of what a network carries besides nodes, graphs and weights, for
// writers that say what their format left behind.

#include <string>
#include <string_view>
#include <vector>

#include "base/left_behind.h"
#include "base/text.h"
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

// How the network's graphs are directed, for formats that give the whole
// document one direction and mark the graphs that differ where they mix.
struct CGraphDirections {
  bool allUndirected = false;  // there are graphs, every one undirected
  bool mixed = false;          // some undirected, some directed
};
CGraphDirections graphDirections(const CNetwork& network);

// Calls `each(property)` for the first property of each run of one name in
// `list`, for formats that hold one value a name; each other one counts in
// `leftBehind` as a repeated `what` ("node property").
template <typename Each>
void forEachFirstOfName(const CAttributeList& list, CLeftBehind& leftBehind, std::string_view what, Each&& each) {
  const std::string* last = nullptr;
  for (const CAttribute& property : list) {
    if (last != nullptr && *last == property.name) {
      leftBehind.addCount(1, "repeated " + std::string(what), "repeated " + pluralOf(what));
      continue;
    }
    last = &property.name;
    each(property);
  }
}

// Whether the network's node sets and graphs are those of a two-mode
// network: two sets, every graph from the first to the second.
bool isTwoModeNetwork(const CNetwork& network);

// The file's name with its last extension replaced by `extension` (".clu"),
// or `extension` appended when the name has none.
std::string withExtension(const std::string& path, std::string_view extension);

// Whether two nodes of the network share an id, as the node sets' own
// indexes tell: each answers the first node of an id.
bool anyNodeIdRepeated(const CNetwork& network);

// Names for the network's nodes that no two share, for formats whose readers
// take a node's name for its identity: a node's own id where no other node
// of the network has it, else "type:id", with "#k" after it where even that
// is taken.
class CUniqueNodeNames {
public:
  explicit CUniqueNodeNames(const CNetwork& network);

  std::string_view name(std::size_t set, std::int32_t node) const {
    if (renamed_.empty()) return network_.nodeSets[set].node(node).id();
    return renamed_[set][static_cast<std::size_t>(node)];
  }
  // Whether any node's name is other than its id.
  bool anyRenamed() const noexcept { return !renamed_.empty(); }

private:
  const CNetwork& network_;
  std::vector<std::vector<std::string>> renamed_;  // empty when every id is unique
};

// The position of `set` among the network's node sets.
std::size_t nodeSetIndex(const CNetwork& network, const CNodeSet* set);
