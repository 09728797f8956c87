#pragma once

// A small meta-network for the GraphML tests: two node classes, ids beyond
// ASCII and repeated between the classes, properties of both kinds, a title,
// an undirected one-mode graph beside a directed two-mode one.

#include <limits>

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

// Everything a network holds, and what GraphML has no place for: several
// values of one property, categories, a real beside a text of one name,
// properties named as our keys are, measures with inputs, node-set names,
// an empty node set, a graph without edges, graph properties, weights of
// every size, an edge attribute named as the weight.
inline CNetwork graphmlFullNetwork() {
  CNetwork network;
  network.id = "full";
  network.timePeriod = "2024";
  addProperty(network.properties, "source", CData("survey"));
  addProperty(network.properties, "source", CData("census"));
  CAttribute year("year", CData(2024.5));
  year.category = "meta";
  addProperty(network.properties, std::move(year));
  CDescriptorSet inputs{CGraphDescriptor("agent", "agent", "friends")};
  network.measures.emplace_back("density", inputs, CData(0.1234567890123));

  CGraph& friends = network.addGraph(CGraphDescriptor("agent", "agent", "friends"), 4, 4);
  CNodeSet& agents = *network.findNodeSet(CNodeSetKey("agent"));
  agents.key.name = "people";
  agents.setNodeId(0, "a\"q");
  agents.setNodeId(1, "line\nbreak");
  agents.setNodeId(2, " pad ");
  agents.setNodeId(3, "\xC3\xA4nne");
  agents.node(0).setTitle("Anne");
  CNode& first = agents.node(0);
  addProperty(first.editProperties(), "skill", CData("java"));
  addProperty(first.editProperties(), "skill", CData("python"));
  addProperty(first.editProperties(), "type", CData("vip"));
  addProperty(first.editProperties(), "name", CData("Alice"));
  addProperty(first.editProperties(), "title", CData("Dr"));
  addProperty(first.editProperties(), "tabulink.node", CData("mine"));
  addProperty(first.editProperties(), "age", CData(30.0));
  first.editMeasures().emplace_back("degree", inputs, CData(2.0));
  addProperty(agents.node(1).editProperties(), "age", CData("unknown"));
  CAttribute city("city", CData("K\xC3\xB6ln"));
  city.category = "geo";
  addProperty(agents.node(2).editProperties(), std::move(city));
  addProperty(agents.node(3).editProperties(), "age", CData(1234567.0));
  friends.setUndirected(true);
  const float weights[] = {1234567.0f, 0.1f, 1e-7f, 1e30f, std::numeric_limits<float>::max(), -2.5f};
  for (std::int32_t k = 0; k < 6; ++k) {
    const std::int32_t row = k % 4;
    const std::int32_t column = (k + 1 + k / 4) % 4;
    friends.setEdge(row, column, CGraph::Edge(weights[k]));
    friends.setEdge(column, row, CGraph::Edge(weights[k]));
  }

  CGraph& knows = network.addGraph(CGraphDescriptor("agent", "knowledge", "knows"), 4, 2);
  CNodeSet& knowledge = *network.findNodeSet(CNodeSetKey("knowledge"));
  knowledge.setNodeId(0, "a\"q");
  knowledge.setNodeId(1, "weld&co");
  CAttribute about("about", CData("skills"));
  about.category = "topic";
  addProperty(knows.properties, std::move(about));
  knows.measures.emplace_back("coverage", CDescriptorSet{}, CData(0.75));
  CGraph::Edge noted(3.25f);
  addProperty(noted.mutableAttributes(), "weight", CData("heavy"));
  addProperty(noted.mutableAttributes(), "note", CData("first"));
  addProperty(noted.mutableAttributes(), "note", CData("second"));
  knows.setEdge(0, 0, std::move(noted));
  knows.setEdge(3, 1, CGraph::Edge(16777217.0f));

  network.addGraph(CGraphDescriptor("agent", "agent", "later"), 4, 4);
  network.addNodeSet(CNodeSetKey("location", "places"), 0);
  network.addGraph(CGraphDescriptor("agent", "location", "lives"), 4, 0);
  return network;
}

}  // namespace tabulink_testing
