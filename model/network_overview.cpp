#include "model/network_overview.h"

#include "model/graph_mirror.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <utility>

namespace {

// Union-find over the nodes of one graph, by size with path halving.
class CComponents {
public:
  explicit CComponents(std::size_t count) : parent_(count), size_(count, 1) {
    std::iota(parent_.begin(), parent_.end(), std::size_t{0});
  }

  void join(std::size_t a, std::size_t b) {
    a = root(a);
    b = root(b);
    if (a == b) return;
    if (size_[a] < size_[b]) std::swap(a, b);
    parent_[b] = a;
    size_[a] += size_[b];
  }

  // The number of components and the size of the largest.
  std::pair<std::int64_t, std::int64_t> counts() {
    std::int64_t components = 0;
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < parent_.size(); ++i) {
      if (root(i) != i) continue;
      ++components;
      largest = std::max(largest, size_[i]);
    }
    return {components, largest};
  }

private:
  std::size_t root(std::size_t i) {
    while (parent_[i] != i) {
      parent_[i] = parent_[parent_[i]];
      i = parent_[i];
    }
    return i;
  }

  std::vector<std::size_t> parent_;
  std::vector<std::int64_t> size_;
};

CNodeSetOverview nodeSetOverview(const CNodeSet& set) {
  CNodeSetOverview overview{set.typeName(), set.nodeCount(), {}};
  std::map<std::string, std::int64_t, std::less<>> counts;
  for (const CNode& node : set.nodes()) {
    const CAttributeList& properties = node.properties();
    // A node's properties are sorted by name, so each name's run counts once.
    for (std::size_t i = 0; i < properties.size(); ++i) {
      if (i == 0 || properties[i].name != properties[i - 1].name) ++counts[properties[i].name];
    }
  }
  for (const auto& [name, nodes] : counts) overview.properties.push_back({name, nodes});
  return overview;
}

// The share of the possible edges that are there: n(n-1) ordered pairs for a
// directed one-mode graph (self-loops count among the edges, not the pairs),
// half as many for an undirected one, rows times columns for a two-mode one.
double densityOf(const CGraphOverview& graph, std::int64_t rows, std::int64_t columns) {
  double possible = 0;
  if (graph.oneMode) {
    possible = static_cast<double>(rows) * static_cast<double>(rows - 1);
    if (graph.undirected) possible /= 2;
  } else {
    possible = static_cast<double>(rows) * static_cast<double>(columns);
  }
  return possible > 0 ? static_cast<double>(graph.edges) / possible : 0;
}

std::vector<CDegreeEntry> highestDegree(const std::vector<std::int64_t>& degrees, const CNodeSet& rows,
                                        const CNodeSet& columns, bool oneMode) {
  std::vector<std::size_t> order(degrees.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const std::size_t shown = std::min(kHighestDegreeShown, order.size());
  std::partial_sort(
      order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
      [&](std::size_t a, std::size_t b) { return degrees[a] != degrees[b] ? degrees[a] > degrees[b] : a < b; });
  std::vector<CDegreeEntry> entries;
  const auto rowCount = static_cast<std::size_t>(rows.nodeCount());
  for (std::size_t k = 0; k < shown; ++k) {
    const std::size_t at = order[k];
    const bool isRow = oneMode || at < rowCount;
    const CNodeSet& set = isRow ? rows : columns;
    const auto index = static_cast<std::int32_t>(isRow ? at : at - rowCount);
    entries.push_back({std::string(set.node(index).id()), set.typeName(), degrees[at]});
  }
  return entries;
}

// The edges of a directed one-mode graph whose reverse is there too,
// self-loops aside. A pair is looked for once, from its edge that points to
// the lower row, and counts twice. The look-ups go all over the graph and
// waiting on each in turn was most of the overview's time, so the pairs of a
// stretch of rows are gathered first and each looked-in row fetched ahead:
// its place some pairs before, its edges a few pairs before.
std::int64_t reciprocatedEdges(const CGraph& graph) {
  constexpr std::size_t kStretch = 4096;
  constexpr std::size_t kRowAhead = 16;
  constexpr std::size_t kEdgesAhead = 8;
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;  // (lower row, higher row)
  pairs.reserve(kStretch);
  std::int64_t found = 0;
  const auto lookUp = [&] {
    const std::size_t n = pairs.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kRowAhead < n) __builtin_prefetch(&graph.row(pairs[i + kRowAhead].first));
      if (i + kEdgesAhead < n) __builtin_prefetch(std::to_address(graph.row(pairs[i + kEdgesAhead].first).begin()));
      if (graph.findEdge(pairs[i].first, pairs[i].second) != nullptr) ++found;
    }
    pairs.clear();
  };
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    // A row's edges are in column order: those to lower rows come first.
    for (const auto& entry : graph.row(row)) {
      if (entry.column >= row) break;
      pairs.emplace_back(entry.column, row);
    }
    if (pairs.size() >= kStretch) lookUp();
  }
  lookUp();
  return 2 * found;
}

CGraphOverview graphOverview(const CNetwork& network, const CGraph& graph) {
  CGraphOverview overview;
  overview.id = graph.id();
  overview.sourceType = graph.descriptor.source.type;
  overview.targetType = graph.descriptor.target.type;
  overview.undirected = graph.undirected();
  overview.oneMode = graph.descriptor.isOneMode();
  const CNodeSet* rows = network.findNodeSet(graph.descriptor.source);
  const CNodeSet* columns = network.findNodeSet(graph.descriptor.target);
  if (rows == nullptr || columns == nullptr) return overview;

  // A two-mode graph's nodes are its rows, then its columns.
  const std::size_t rowCount = static_cast<std::size_t>(graph.rowCount());
  const std::size_t columnBase = overview.oneMode ? 0 : rowCount;
  const std::size_t nodes = overview.oneMode ? rowCount : rowCount + static_cast<std::size_t>(graph.columnCount());
  overview.nodes = static_cast<std::int64_t>(nodes);
  std::vector<std::int64_t> degrees(nodes, 0);
  CComponents components(nodes);
  double weightSum = 0;
  overview.weightMin = std::numeric_limits<double>::infinity();
  overview.weightMax = -std::numeric_limits<double>::infinity();
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    for (const auto& entry : graph.row(row)) {
      if (isMirrorEntry(graph, row, entry.column, entry.value)) continue;
      const std::size_t from = static_cast<std::size_t>(row);
      const std::size_t to = columnBase + static_cast<std::size_t>(entry.column);
      const double weight = entry.edge().value;
      ++overview.edges;
      weightSum += weight;
      overview.weightMin = std::min(overview.weightMin, weight);
      overview.weightMax = std::max(overview.weightMax, weight);
      ++degrees[from];
      ++degrees[to];
      components.join(from, to);
      if (overview.oneMode && from == to) ++overview.selfLoops;
    }
  }
  if (overview.edges == 0) overview.weightMin = overview.weightMax = 0;
  overview.weightMean = overview.edges > 0 ? weightSum / static_cast<double>(overview.edges) : 0;
  if (overview.oneMode && !overview.undirected && overview.edges > 0) {
    overview.reciprocity = static_cast<double>(reciprocatedEdges(graph)) / static_cast<double>(overview.edges);
  }
  overview.density = densityOf(overview, graph.rowCount(), graph.columnCount());
  overview.isolatedNodes = std::count(degrees.begin(), degrees.end(), std::int64_t{0});
  std::tie(overview.components, overview.largestComponent) = components.counts();
  overview.highestDegree = highestDegree(degrees, *rows, *columns, overview.oneMode);
  return overview;
}

}  // namespace

CNetworkOverview overviewOf(const CNetwork& network) {
  CNetworkOverview overview;
  for (const CNodeSet& set : network.nodeSets) overview.nodeSets.push_back(nodeSetOverview(set));
  for (const CGraph& graph : network.graphs) overview.graphs.push_back(graphOverview(network, graph));
  return overview;
}
