#include "model/graph_filler.h"

#include <string>
#include <vector>

#include "base/test_support.h"

namespace {

struct CStep {
  std::int32_t from;
  std::int32_t to;
  float weight;
  bool attributed = false;  // carries an attribute, so goes in at once
};

// The cells of a graph as "row,column=weight" in order.
std::string cellsOf(const CGraph& graph) {
  std::string out;
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    for (const auto& entry : graph.row(row)) {
      out += std::to_string(row) + "," + std::to_string(entry.column) + "=" + std::to_string(entry.edge().value);
      out += entry.edge().attributes().empty() ? " " : "* ";
    }
  }
  return out;
}

CGraph::Edge edgeOf(const CStep& step) {
  CGraph::Edge edge(step.weight);
  if (step.attributed) addProperty(edge.mutableAttributes(), "note", CData(std::string("x")));
  return edge;
}

}  // namespace

// What the filler leaves is what setting each edge in turn leaves: a cell's
// last edge wins, a mirror only fills an empty cell.
TEST(GraphFiller, LeavesWhatOneEdgeAfterTheOtherLeaves) {
  const std::vector<std::vector<CStep>> cases = {
      {{0, 1, 2}, {1, 0, 3}},                        // an edge, then its mirror's own
      {{0, 1, 2}, {0, 1, 5}},                        // the mirror of the first stays
      {{1, 0, 3}, {0, 1, 2}, {0, 1, 5}},             // repeats: the last weight
      {{2, 2, 4}, {0, 2, 1}, {2, 0, 7}, {0, 2, 6}},  // a loop has no mirror
      {{0, 1, 2}, {1, 0, 3, true}, {0, 1, 4}},       // an attributed edge between
      {{0, 1, 2, true}, {1, 0, 3}},
  };
  for (const bool undirected : {true, false}) {
    for (const std::vector<CStep>& steps : cases) {
      CNetwork filled;
      CNodeSet& nodes = filled.addNodeSet(CNodeSetKey("agent"), 3);
      CGraphFiller filler(filled);
      const std::size_t graph = filler.graphOf(nodes, nodes, "", undirected);
      for (const CStep& step : steps) {
        if (step.attributed) {
          filler.place(graph, step.from, step.to, edgeOf(step));
        } else {
          filler.place(graph, step.from, step.to, step.weight);
        }
      }
      filler.finish();
      CGraph expected;
      expected.resize(3, 3);
      for (const CStep& step : steps) {
        if (undirected && step.from != step.to && expected.findEdge(step.to, step.from) == nullptr) {
          expected.setEdge(step.to, step.from, edgeOf(step));
        }
        expected.setEdge(step.from, step.to, edgeOf(step));
      }
      ASSERT_EQ(filled.graphs.size(), 1u);
      EXPECT_EQ(cellsOf(filled.graphs[0]), cellsOf(expected)) << "undirected " << undirected;
      EXPECT_EQ(filled.graphs[0].undirected(), undirected);
      EXPECT_EQ(filled.graphs[0].descriptor.id, "agent x agent");
    }
  }
}

TEST(GraphFiller, FindsEachGraphByItsNodeSetsAndId) {
  CNetwork network;
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent"), 2);
  CNodeSet& tasks = network.addNodeSet(CNodeSetKey("task"), 2);
  CGraphFiller filler(network);
  const std::size_t first = filler.graphOf(agents, tasks, "", false);
  EXPECT_EQ(filler.graphOf(agents, agents, "", false), 1u);
  EXPECT_EQ(filler.graphOf(agents, tasks, "agent x task", true), first);
  EXPECT_EQ(filler.graphOf(agents, tasks, "does", false), 2u);
  EXPECT_EQ(filler.graphOf(agents, tasks, "", true), first);
  ASSERT_EQ(network.graphs.size(), 3u);
  EXPECT_EQ(network.graphs[2].descriptor.id, "does");
  EXPECT_FALSE(filler.graph(first).undirected());
}
