/*
 * Checks how a network keeps its node sets, graphs and look-ups in step: types name sets in any
 * letter case, adding nodes resizes graphs, and finding gives what a walk through the lists would.
 * Several tests hold references to sets and graphs while adding more, so they also rely on
 * additions leaving earlier elements where they are. The look-up tests change the public lists
 * directly, behind the back of the adding methods, to show that the index does not answer from
 * outdated entries.
 */
#include "model/network.h"

#include <deque>
#include <utility>

#include "base/test_support.h"
#include "model/node_set_choices.h"

namespace {

// Puts a space after each id, the last one too, so expected texts end in a space.
std::string idsOf(const CNodeSet& set) {
  std::string out;
  for (const CNode& node : set.nodes()) (out += node.id()) += " ";
  return out;
}

}  // namespace

TEST(Network, StartsEmpty) {
  const CNetwork network;
  EXPECT_TRUE(network.id.empty());
  EXPECT_TRUE(network.timePeriod.empty());
  EXPECT_TRUE(network.nodeSets.empty());
  EXPECT_TRUE(network.graphs.empty());
  EXPECT_TRUE(network.properties.empty());
  EXPECT_TRUE(network.measures.empty());
}

TEST(Network, NodeSetsAreUniqueByTypeAndNumberTheirNodes) {
  CNetwork network;
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent", "first"), 3);
  EXPECT_EQ(idsOf(agents), "1 2 3 ");
  // The type exists already, so the existing set comes back unchanged: the count 7 and the name
  // "second" have no effect.
  CNodeSet& again = network.addNodeSet(CNodeSetKey("AGENT", "second"), 7);
  EXPECT_EQ(&again, &agents);
  EXPECT_EQ(again.nodeCount(), 3);
  EXPECT_EQ(again.key.name, "first");
  EXPECT_EQ(network.findNodeSet(CNodeSetKey("Agent")), &agents);
  // A look-up that finds nothing gives null and creates no set.
  EXPECT_EQ(network.findNodeSet(CNodeSetKey("task")), nullptr);
}

TEST(Network, AddNodesWidensEveryGraphOnTheSet) {
  CNetwork network;
  // The four graphs have the agent set as source, as target, as both and as neither, so each way
  // of widening is covered.
  CGraph& out = network.addGraph(CGraphDescriptor("agent", "task", ""), 3, 2);
  CGraph& in = network.addGraph(CGraphDescriptor("task", "agent", ""), 2, 3);
  CGraph& oneMode = network.addGraph(CGraphDescriptor("agent", "agent", ""), 3, 3);
  CGraph& other = network.addGraph(CGraphDescriptor("task", "task", ""), 2, 2);
  // These edges are set before the widening to show that it keeps what the graphs hold.
  out.setUnitEdge(2, 1);
  oneMode.setUnitEdge(1, 2);
  CNodeSet* agents = network.findNodeSet(CNodeSetKey("agent"));
  const CNodeSet* firstSet = &network.nodeSets.front();

  network.addNodes(agents, 2);
  // A null set is accepted and changes nothing: the counts below are those of the first call
  // alone.
  network.addNodes(nullptr, 2);
  EXPECT_EQ(idsOf(*agents), "1 2 3 4 5 ");
  EXPECT_EQ(&network.nodeSets.front(), firstSet);  // positions stay valid
  // The agent set went from 3 to 5 nodes; a graph gains rows where the set is its source and
  // columns where it is its target.
  EXPECT_EQ(out.rowCount(), 5);
  EXPECT_EQ(out.columnCount(), 2);
  EXPECT_EQ(in.rowCount(), 2);
  EXPECT_EQ(in.columnCount(), 5);
  EXPECT_EQ(oneMode.rowCount(), 5);
  EXPECT_EQ(oneMode.columnCount(), 5);
  EXPECT_EQ(other.rowCount(), 2);
  EXPECT_NE(out.findEdge(2, 1), nullptr);
  EXPECT_NE(oneMode.findEdge(1, 2), nullptr);

  // One node with its own id widens the same graphs and is found by it.
  EXPECT_EQ(network.addNode(*agents, "bob"), 5);
  EXPECT_EQ(idsOf(*agents), "1 2 3 4 5 bob ");
  // Positions count from 0, so the sixth node is at 5, while the numbered ids start at 1.
  EXPECT_EQ(agents->findNode("bob"), 5);
  EXPECT_EQ(out.rowCount(), 6);
  EXPECT_EQ(in.columnCount(), 6);
  EXPECT_EQ(oneMode.rowCount(), 6);
  EXPECT_EQ(oneMode.columnCount(), 6);
  EXPECT_EQ(other.rowCount(), 2);
}

TEST(Network, AddGraphCreatesSetsAndChecksIdsAndSizes) {
  CNetwork network;
  // Neither set exists yet, so the graph's sizes decide how many nodes each gets.
  CGraph& graph = network.addGraph(CGraphDescriptor("agent", "task", ""), 3, 2);
  // An empty id is replaced by one made of the two types.
  EXPECT_EQ(graph.id(), "agent x task");
  EXPECT_EQ(graph.rowCount(), 3);
  EXPECT_EQ(graph.columnCount(), 2);
  EXPECT_FALSE(graph.undirected());
  EXPECT_EQ(network.nodeSets.size(), 2u);

  // Leaving the id empty twice for the same types gives the same made-up id twice, which is
  // refused.
  EXPECT_NSP(network.addGraph(CGraphDescriptor("agent", "task", ""), 3, 2),
             "Could not add the graph because a graph with the same id exists: agent x task");
  network.addGraph(CGraphDescriptor("agent", "task", "g"), 3, 2);
  // The types clash in any letter case.
  EXPECT_NSP(network.addGraph(CGraphDescriptor("AGENT", "Task", "g"), 3, 2),
             "Could not add the graph because a graph with the same id exists: g");
  // The same id under other types is allowed: a graph is unique by its two types and its id
  // together.
  network.addGraph(CGraphDescriptor("agent", "agent", "g"), 3, 3);
  EXPECT_EQ(network.graphs.size(), 3u);

  // The agent set has 3 nodes by now, so a graph of 4 rows cannot fit it, and the list of graphs
  // stays as it was.
  EXPECT_NSP(network.addGraph(CGraphDescriptor("agent", "task", "h"), 4, 2),
             "Could not add the graph agent x task : h because it has 4 row nodes, whereas it should have 3.");
  EXPECT_EQ(network.graphs.size(), 3u);

  CNetwork fresh;
  // Source and target are one set here: the 3 rows create it, and the 4 columns then disagree with
  // it.
  EXPECT_NSP(fresh.addGraph(CGraphDescriptor("agent", "agent", ""), 3, 4),
             "Could not add the graph agent x agent : agent x agent because it has 4 column nodes, whereas it "
             "should have 3.");
  EXPECT_TRUE(fresh.graphs.empty());
  // The set created for the rows remains although the graph was refused.
  ASSERT_EQ(fresh.nodeSets.size(), 1u);
  EXPECT_EQ(fresh.nodeSets.front().nodeCount(), 3);
}

TEST(Network, FindGraphByClassesOrExactId) {
  CNetwork network;
  network.addGraph(CGraphDescriptor("agent", "task", "first"), 0, 0);
  network.addGraph(CGraphDescriptor("agent", "task", "second"), 0, 0);
  // An empty id matches any graph of those types, and the one added first wins.
  EXPECT_EQ(network.findGraph(CGraphDescriptor("Agent", "task", ""))->id(), "first");
  EXPECT_EQ(network.findGraph(CGraphDescriptor("agent", "task", "second"))->id(), "second");
  // Unlike the types, an id must match in its letter case.
  EXPECT_EQ(network.findGraph(CGraphDescriptor("agent", "task", "Second")), nullptr);
}

// Sets and graphs put into the lists directly, changed in their places (and
// reindexed), or carried by a copy or a move are found as a look through the lists finds
// them, by the network and by a read-only view of it.
TEST(Network, FindsWhatTheListsHoldHoweverTheyGotThere) {
  CNetwork network;
  network.addGraph(CGraphDescriptor("agent", "task", "first"), 0, 0);
  // The graph above created agent and task at positions 0 and 1, so this set is at 2. Nothing
  // tells the index about it.
  network.nodeSets.emplace_back(CNodeSetKey("resource", ""));
  network.graphs.emplace_back().descriptor = CGraphDescriptor("agent", "resource", "direct");
  const CNetwork& view = network;
  // The read-only view asks first, before a look-up through the changeable network has run.
  EXPECT_EQ(view.findNodeSet(CNodeSetKey("Resource", "")), &network.nodeSets[2]);
  EXPECT_EQ(view.findGraph(CGraphDescriptor("agent", "resource", "direct")), &network.graphs[1]);
  EXPECT_EQ(network.findNodeSet(CNodeSetKey("RESOURCE", "")), &network.nodeSets[2]);
  EXPECT_EQ(network.findGraph(CGraphDescriptor("agent", "resource", "")), &network.graphs[1]);

  network.graphs[0].descriptor.id = "renamed";
  network.nodeSets[0].key.type = "person";
  // The index notices a change only when it meets an entry with the sought hash that no longer
  // matches. The new names have hashes it has never stored, so a search for them meets no such
  // entry; reindexing brings them in.
  network.reindex();
  for (int pass = 0; pass < 2; ++pass) {
    // Names the pass in a failure message, since both passes run the same checks.
    SCOPED_TRACE(pass == 0 ? "read-only" : "changing");
    const auto graph = [&](const CGraphDescriptor& probe) {
      return pass == 0 ? view.findGraph(probe) : network.findGraph(probe);
    };
    const auto set = [&](const char* type) {
      return pass == 0 ? view.findNodeSet(CNodeSetKey(type, "")) : network.findNodeSet(CNodeSetKey(type, ""));
    };
    EXPECT_EQ(graph(CGraphDescriptor("agent", "task", "renamed")), &network.graphs[0]);
    // The old id must be gone, not merely joined by the new one.
    EXPECT_EQ(graph(CGraphDescriptor("agent", "task", "first")), nullptr);
    EXPECT_EQ(set("person"), &network.nodeSets[0]);
  }

  CNetwork copy = network;
  // The result must point into the copy's own list and not into the list it was copied from.
  EXPECT_EQ(copy.findGraph(CGraphDescriptor("agent", "resource", "direct")), &copy.graphs[1]);
  CNetwork moved = std::move(copy);
  EXPECT_EQ(moved.findNodeSet(CNodeSetKey("resource", "")), &moved.nodeSets[2]);
  // The emptied network must give null and not a position remembered from before the move.
  EXPECT_EQ(copy.findNodeSet(CNodeSetKey("resource", "")), nullptr);  // NOLINT: a moved-from network is empty
  // The moved-to network still knows its graphs well enough to refuse a duplicate.
  EXPECT_THROW(moved.addGraph(CGraphDescriptor("agent", "resource", "direct"), 0, 0), nsp_exception);
}

// Sets of one type put into the list directly are found as the first of
// them; one whose type changed in its place, or lists replaced whole, are
// still found as a look through the lists finds them. Each set's position
// is its own, a set of another network's none.
TEST(Network, FindsTheFirstOfSeveralAndMendsWhatChangedInPlace) {
  CNetwork network;
  const auto expectPositions = [&] {
    for (std::size_t k = 0; k < network.nodeSets.size(); ++k) EXPECT_EQ(network.positionOf(network.nodeSets[k]), k);
    const CNodeSet elsewhere(CNodeSetKey("agent", ""));
    // A set of a type the network may hold is still not one of its own: position goes by the
    // object itself, and the number of sets stands for none.
    EXPECT_EQ(network.positionOf(elsewhere), network.nodeSets.size());
  };
  network.addNodeSet(CNodeSetKey("agent", ""), 1);
  // Put in directly, since addNodeSet would give back the first set for this type.
  network.nodeSets.emplace_back(CNodeSetKey("Agent", ""));
  network.nodeSets.emplace_back(CNodeSetKey("task", ""));
  network.addGraph(CGraphDescriptor("agent", "task", "g"), 1, 0);
  network.graphs.emplace_back().descriptor = CGraphDescriptor("AGENT", "task", "h");
  EXPECT_EQ(network.findNodeSet(CNodeSetKey("AGENT", "")), &network.nodeSets[0]);
  EXPECT_EQ(network.findGraph(CGraphDescriptor("agent", "TASK", "")), &network.graphs[0]);
  EXPECT_EQ(network.findGraph(CGraphDescriptor("agent", "task", "h")), &network.graphs[1]);
  expectPositions();

  // The index holds only the first set for "agent", position 0. Looking for "agent" now meets that
  // entry, which no longer matches; this shows it to be stale, and the second set at position 1
  // has to be found.
  network.nodeSets[0].key.type = "resource";  // the second agent set is the first now
  // The same for graphs: the entry for agent and task still leads to graph 0, whose target has
  // changed.
  network.graphs[0].descriptor.target.type = "resource";
  EXPECT_EQ(network.findNodeSet(CNodeSetKey("agent", "")), &network.nodeSets[1]);
  EXPECT_EQ(network.findGraph(CGraphDescriptor("agent", "task", "")), &network.graphs[1]);
  expectPositions();

  std::deque<CNodeSet> replaced;
  replaced.emplace_back(CNodeSetKey("x", ""));
  replaced.emplace_back(CNodeSetKey("y", ""));
  replaced.emplace_back(CNodeSetKey("agent", ""));
  // The new list has three sets like the old one, so a comparison of counts cannot reveal the
  // change. Position 1, where "agent" was, now holds "y".
  network.nodeSets = replaced;
  // Asked as read-only first, so the right answer cannot come from a mending done by the call
  // after it.
  EXPECT_EQ(std::as_const(network).findNodeSet(CNodeSetKey("agent", "")), &network.nodeSets[2]);
  EXPECT_EQ(network.findNodeSet(CNodeSetKey("agent", "")), &network.nodeSets[2]);
  expectPositions();
}

TEST(Network, ClearKeepsOnlyIdAndTimePeriod) {
  CNetwork network;
  network.id = "n";
  network.timePeriod = "t";
  // This also creates two node sets, so the check that the sets are gone has something to prove.
  network.addGraph(CGraphDescriptor("agent", "task", ""), 1, 1);
  addProperty(network.properties, "p", CData("1"));
  addMeasure(network.measures, CAttributeMeasure("m", {}, CData(1.0)));
  network.clear();
  EXPECT_EQ(network.id, "n");
  EXPECT_EQ(network.timePeriod, "t");
  EXPECT_TRUE(network.graphs.empty());
  EXPECT_TRUE(network.nodeSets.empty());
  EXPECT_TRUE(network.properties.empty());
  EXPECT_TRUE(network.measures.empty());
}

TEST(NodeSetChoices, EightClassesInOrder) {
  // The count and both ends are fixed here, so adding a choice or changing the first or last one
  // means changing this test.
  ASSERT_EQ(kNodeSetChoices.size(), 8u);
  EXPECT_EQ(kNodeSetChoices.front(), "agent");
  EXPECT_EQ(kNodeSetChoices.back(), "role");
}
