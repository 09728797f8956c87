/*
 * Checks the overview's figures against three kinds of network: a small one whose figures can be
 * worked out by hand, a large random one counted a second way, and one without edges. Two tests
 * share the small network, so a change to its nodes, edges or weights changes the figures both
 * expect.
 */
#include "model/network_overview.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

CNetwork smallNetwork() {
  CNetwork network;
  // The sets start without nodes and get them by id, so that the graphs added later must be given
  // sizes 5 and 2.
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent"), 0);
  for (const char* id : {"a", "b", "c", "d", "e"}) network.addNode(agents, id);
  CNodeSet& skills = network.addNodeSet(CNodeSetKey("knowledge"), 0);
  for (const char* id : {"x", "y"}) network.addNode(skills, id);
  addProperty(agents.node(0).editProperties(), "city", CData("Oslo"));
  addProperty(agents.node(0).editProperties(), "skill", CData("chess"));
  // A second value under the same name: a then holds three properties but only two names.
  addProperty(agents.node(0).editProperties(), "skill", CData("go"));
  addProperty(agents.node(2).editProperties(), "skill", CData("go"));

  // a->b, b->a, b->c, c->c; d and e alone.
  CGraph& knows = network.addGraph(CGraphDescriptor("agent", "agent", "knows"), 5, 5);
  knows.setEdge(0, 1, CAttributeEdge<float>(2));
  knows.setEdge(1, 0, CAttributeEdge<float>(4));
  // The negative weight shows that the least weight is taken from the edges and not from a
  // starting zero.
  knows.setEdge(1, 2, CAttributeEdge<float>(-1));
  knows.setEdge(2, 2, CAttributeEdge<float>(1));
  // a-b and d-e, each held both ways.
  CGraph& talks = network.addGraph(CGraphDescriptor("agent", "agent", "talks"), 5, 5);
  talks.setUndirected(true);
  for (auto [i, j] : {std::pair{0, 1}, std::pair{3, 4}}) {
    // Both directions are stored for each pair, and the overview has to pass over one of them to
    // count the pair once.
    talks.setEdge(i, j, CAttributeEdge<float>(1));
    talks.setEdge(j, i, CAttributeEdge<float>(1));
  }
  // a-x, b-x: y and c, d, e alone.
  CGraph& has = network.addGraph(CGraphDescriptor("agent", "knowledge", "has"), 5, 2);
  // Columns count from 0 within their own set; the overview puts them after the five rows, so x is
  // its node 5 and y its node 6.
  has.setEdge(0, 0, CAttributeEdge<float>(1));
  has.setEdge(1, 0, CAttributeEdge<float>(3));
  return network;
}

// Reciprocity over many rows, where the pairs are looked up in stretches,
// and a row of more edges than a stretch: against a count over every edge.
TEST(NetworkOverview, ReciprocityCountsEveryEdgeWhoseReverseIsThere) {
  constexpr int kNodes = 3000;
  CNetwork network;
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent"), 0);
  for (int i = 0; i < kNodes; ++i) network.addNode(agents, "n" + std::to_string(i));
  CGraph& graph = network.addGraph(CGraphDescriptor("agent", "agent", "knows"), kNodes, kNodes);
  std::set<std::pair<int, int>> edges;
  const auto add = [&](int from, int to) {
    // The set drops repeated pairs, and the edge count expected below holds only if setting an
    // edge again adds none to the graph.
    graph.setEdge(from, to, CAttributeEdge<float>(1));
    edges.emplace(from, to);
  };
  // The last row points to every other node, a third of which point back.
  for (int i = 0; i + 1 < kNodes; ++i) {
    add(kNodes - 1, i);
    // i = 0, 3, ..., 2997 gives 1000 mutual pairs, which is 2000 edges with a reverse before any
    // random edge is drawn.
    if (i % 3 == 0) add(i, kNodes - 1);
  }
  std::mt19937 random(7);
  // Targets stay below 50, so most of these edges point to a lower row. That makes far more pairs
  // to look up than the 4096 gathered at a time, and the look-up runs several times.
  for (int k = 0; k < 20000; ++k) add(static_cast<int>(random() % kNodes), static_cast<int>(random() % 50));
  std::int64_t reciprocated = 0;
  // Each direction is counted by itself, as the overview does by doubling its pairs. Self-loops
  // are left out here but stay in edges.size(), the divisor.
  for (const auto& [from, to] : edges) reciprocated += from != to && edges.count({to, from}) != 0 ? 1 : 0;
  // Guards the comparison below from passing on a graph with hardly any mutual edges.
  ASSERT_GT(reciprocated, 1000);

  // The graph's figures are copied, since the overview they come from is a temporary that ends
  // with this statement.
  const CGraphOverview overview = overviewOf(network).graphs.at(0);
  EXPECT_EQ(overview.edges, static_cast<std::int64_t>(edges.size()));
  EXPECT_DOUBLE_EQ(overview.reciprocity, static_cast<double>(reciprocated) / static_cast<double>(edges.size()));
}

TEST(NetworkOverview, CountsNodesAndTheNodesHoldingEachProperty) {
  const CNetworkOverview overview = overviewOf(smallNetwork());
  ASSERT_EQ(overview.nodeSets.size(), 2u);
  EXPECT_EQ(overview.nodeSets[0].nodes, 5);
  ASSERT_EQ(overview.nodeSets[0].properties.size(), 2u);
  // Properties come in name order, whatever order the nodes hold them in.
  EXPECT_EQ(overview.nodeSets[0].properties[0].name, "city");
  EXPECT_EQ(overview.nodeSets[0].properties[0].nodes, 1);
  EXPECT_EQ(overview.nodeSets[0].properties[1].name, "skill");
  EXPECT_EQ(overview.nodeSets[0].properties[1].nodes, 2);  // two values on a count once
}

TEST(NetworkOverview, FiguresOfDirectedUndirectedAndTwoModeGraphs) {
  const CNetworkOverview overview = overviewOf(smallNetwork());
  ASSERT_EQ(overview.graphs.size(), 3u);
  const CGraphOverview& knows = overview.graphs[0];
  EXPECT_EQ(knows.edges, 4);
  // 5 * 4 = 20 ordered pairs are possible; the self-loop is among the 4 edges but not among the
  // 20.
  EXPECT_DOUBLE_EQ(knows.density, 4.0 / 20);
  EXPECT_EQ(knows.selfLoops, 1);
  EXPECT_DOUBLE_EQ(knows.reciprocity, 0.5);  // a->b and b->a of four edges
  EXPECT_DOUBLE_EQ(knows.weightMin, -1);
  // (2 + 4 - 1 + 1) / 4 = 1.5.
  EXPECT_DOUBLE_EQ(knows.weightMean, 1.5);
  EXPECT_DOUBLE_EQ(knows.weightMax, 4);
  EXPECT_EQ(knows.isolatedNodes, 2);
  // {a, b, c}, {d} and {e}: direction does not matter for a component.
  EXPECT_EQ(knows.components, 3);
  EXPECT_EQ(knows.largestComponent, 3);
  ASSERT_EQ(knows.highestDegree.size(), 5u);
  // b and c both have degree 3, and the tie goes to the node that comes first in the set.
  EXPECT_EQ(knows.highestDegree[0].id, "b");  // in 1, out 2
  EXPECT_EQ(knows.highestDegree[0].degree, 3);
  EXPECT_EQ(knows.highestDegree[1].id, "c");  // the self-loop twice and b->c
  EXPECT_EQ(knows.highestDegree[1].degree, 3);

  const CGraphOverview& talks = overview.graphs[1];
  EXPECT_TRUE(talks.undirected);
  EXPECT_EQ(talks.edges, 2);  // each pair once
  // An undirected graph has half the ordered pairs, 20 / 2 = 10.
  EXPECT_DOUBLE_EQ(talks.density, 2.0 / 10);
  EXPECT_EQ(talks.isolatedNodes, 1);
  // {a, b}, {d, e} and c alone.
  EXPECT_EQ(talks.components, 3);
  EXPECT_EQ(talks.largestComponent, 2);

  const CGraphOverview& has = overview.graphs[2];
  EXPECT_FALSE(has.oneMode);
  EXPECT_EQ(has.nodes, 7);
  // Rows times columns, 5 * 2 = 10, are possible in a two-mode graph.
  EXPECT_DOUBLE_EQ(has.density, 2.0 / 10);
  EXPECT_EQ(has.isolatedNodes, 4);  // c, d, e and y
  EXPECT_EQ(has.components, 5);
  EXPECT_EQ(has.largestComponent, 3);
  // x has degree 2 and a and b have 1 each, so a column node leads, and its id and set must be
  // read from the column set.
  EXPECT_EQ(has.highestDegree[0].id, "x");
  EXPECT_EQ(has.highestDegree[0].nodeSet, "knowledge");
}

TEST(NetworkOverview, AGraphWithoutEdgesHasZeroFigures) {
  CNetwork network;
  // Adding the graph also creates the agent set with 3 nodes; without a set the overview would
  // stop before counting any.
  network.addGraph(CGraphDescriptor("agent", "agent", "none"), 3, 3);
  const CGraphOverview graph = overviewOf(network).graphs.at(0);
  EXPECT_EQ(graph.edges, 0);
  // The search for the least and greatest weight starts from infinities, which must not show when
  // there was no edge.
  EXPECT_EQ(graph.weightMin, 0);
  EXPECT_EQ(graph.weightMax, 0);
  EXPECT_EQ(graph.isolatedNodes, 3);
  EXPECT_EQ(graph.components, 3);
}

}  // namespace
