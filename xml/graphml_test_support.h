#pragma once

// A small meta-network for the GraphML tests: two node classes, ids beyond
// ASCII and repeated between the classes, properties of both kinds, a title,
// an undirected one-mode graph beside a directed two-mode one.

#include "model/network.h"
#include "xml/dynetml_test_support.h"

namespace tabulink_testing {

inline CNetwork graphmlSampleNetwork() {
  CNetwork network;
  network.id = "net";
  network.timePeriod = "2024";
  addProperty(network.properties, "source", CData("survey"));
  CGraph& friends = network.addGraph(CGraphDescriptor("agent", "agent", "friends"), 3, 3);
  CNodeSet& agents = *network.findNodeSet(CNodeSetKey("agent"));
  agents.setNodeId(0, "\xC3\xA4nne");
  agents.node(0).setTitle("Anne <A>");
  addProperty(agents.node(1).editProperties(), "age", CData(30.0));
  addProperty(agents.node(1).editProperties(), "city", CData("K\xC3\xB6ln"));
  addProperty(agents.node(2).editProperties(), "age", CData(41.5));
  friends.setUndirected(true);
  friends.setEdge(0, 1, CGraph::Edge(2.5f));
  friends.setEdge(1, 0, CGraph::Edge(2.5f));
  friends.setEdge(2, 2, CGraph::Edge(1.0f));
  CGraph& knows = network.addGraph(CGraphDescriptor("agent", "knowledge", "knows"), 3, 2);
  CNodeSet& knowledge = *network.findNodeSet(CNodeSetKey("knowledge"));
  knowledge.setNodeId(0, "2");
  knowledge.setNodeId(1, "weld&co");
  knows.setEdge(0, 0, CGraph::Edge(1.0f));
  knows.setEdge(2, 1, CGraph::Edge(0.5f));
  return network;
}

}  // namespace tabulink_testing
