#include "model/graph_mirror.h"

#include <limits>
#include <optional>
#include <string>

#include "base/test_support.h"
#include "model/graph.h"

namespace {

using Edge = CGraph::Edge;

// Which entries of `graph` are mirror images, as "row>column" blank-separated.
std::string mirrorsOf(const CGraph& graph) {
  std::string out;
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    for (const auto& entry : graph.row(row)) {
      if (isMirrorEntry(graph, row, entry.column, entry.value)) {
        out += (out.empty() ? "" : " ") + std::to_string(row) + ">" + std::to_string(entry.column);
      }
    }
  }
  return out;
}

}  // namespace

// A pair is one edge only when its two entries hold the same bits: NaN with
// its own bits is a pair, -0 beside 0 and 1 beside 2 are two edges, and an
// entry alone below the diagonal is an edge of its own.
TEST(GraphMirror, APairIsOneEdgeWhenBothEntriesHoldTheSameBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CGraph graph;
  graph.descriptor = CGraphDescriptor("agent", "agent", "u");
  graph.resize(6, 6);
  const struct {
    std::int32_t low;
    std::int32_t high;
    std::optional<float> up;    // at (low, high)
    std::optional<float> down;  // at (high, low)
  } pairs[] = {
      {0, 1, 4.0F, 4.0F},         {0, 2, nan, nan},           {0, 3, 0.0F, -0.0F},        {1, 2, 1.0F, 2.0F},
      {1, 3, std::nullopt, 5.0F}, {2, 3, 6.0F, std::nullopt}, {4, 4, 7.0F, std::nullopt}, {4, 5, 0.0F, 0.0F},
  };
  for (const auto& pair : pairs) {
    if (pair.up) graph.setEdge(pair.low, pair.high, Edge(*pair.up));
    if (pair.down) graph.setEdge(pair.high, pair.low, Edge(*pair.down));
  }
  EXPECT_EQ(graph.edgeCount(), 13);
  EXPECT_EQ(mirrorsOf(graph), "");  // directed: every entry is an edge
  EXPECT_EQ(distinctEdgeCount(graph), 13);

  graph.setUndirected(true);
  EXPECT_EQ(mirrorsOf(graph), "1>0 2>0 5>4");
  EXPECT_EQ(distinctEdgeCount(graph), 10);

  // Between two node sets an undirected graph holds no mirror images.
  graph.descriptor = CGraphDescriptor("agent", "task", "u");
  EXPECT_EQ(mirrorsOf(graph), "");
  EXPECT_EQ(distinctEdgeCount(graph), 13);
}
