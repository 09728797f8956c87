/*
 * Builds seeded test networks and turns a network into text that can be compared line by line.
 * Every random choice of CNetworkMaker comes from one generator, so the order of its steps is part
 * of what a seed means: one more draw changes all that follows. The describing half walks node
 * sets, graphs and network properties in stored order, sends texts through xmlVisible and numbers
 * through numberText or weightText, and leaves out what the given CFormatHolds says is lost.
 * Nothing is sorted, so two networks with the same content in another order give different texts.
 */
#include "app/cli/round_trip_support.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace tabulink_testing {

namespace {

// Ids that a careless writer loses: each format's delimiters and quotes, a
// line break, outer blanks, numbers a matrix reader takes for weights, a
// character XML cannot hold, and text beyond ASCII.
const std::vector<std::string> kAwkwardIds = {
    "alice",      "Bob",         "say \"hi\"", "o'neill", "x,y",       "semi;colon", "tab\there",
    "two\nlines", " padded ",    "101",        "205",     "3.5",       "-7",         "José",
    "中文",       "ctl\x01char", "<tag>&amp",  "#hash",   "*Vertices", "graph [",    "'quoted'",
};

// 1234567 needs seven digits, so at six significant digits it is described as 1.23457e+06; 0.1 has
// no exact binary form.
const std::vector<float> kWeights = {
    0.0f, -2.5f, 1e-7f,      1e30f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
    1.0f, 0.1f,  1234567.0f, 3.0f,
};

class CNetworkMaker {
public:
  // Empty weights are replaced here, so weight() never divides by a size of zero.
  CNetworkMaker(std::uint32_t seed, std::vector<std::string> agentIds, std::vector<float> weights)
      : random_(seed), agentIds_(std::move(agentIds)), weights_(weights.empty() ? kWeights : std::move(weights)) {}

  // The node sets come before the graphs, because addGraphs looks up the agent and knowledge sets
  // without a null check and sizes the graphs by their node counts.
  CNetwork make() {
    CNetwork network;
    network.id = "round trip";
    addAgents(network);
    addNodeSet(network, "knowledge", {"c++", "Statistik", "x,y", "42"});
    addNodeSet(network, "location", {});  // a node set without nodes
    addGraphs(network);
    addNetworkProperties(network);
    return network;
  }

private:
  void addAgents(CNetwork& network) {
    std::vector<std::string> ids = agentIds_;
    if (ids.empty()) {
      ids = kAwkwardIds;
      std::shuffle(ids.begin(), ids.end(), random_);
      // With 21 awkward ids this keeps 8 to 20 of them, so at least one is left out of each seeded
      // network.
      ids.resize(8 + random_() % (ids.size() - 8));
      // Adds none to four plain ids, counting down: a draw of 3 adds p3, p2 and p1.
      for (int extra = static_cast<int>(random_() % 5); extra > 0; --extra) ids.push_back("p" + std::to_string(extra));
    }
    CNodeSet& agents = addNodeSet(network, "agent", ids);
    for (std::int32_t i = 0; i < agents.nodeCount(); ++i) addNodeProperties(agents.node(i), i);
  }

  CNodeSet& addNodeSet(CNetwork& network, const std::string& type, const std::vector<std::string>& ids) {
    CNodeSet& set = network.addNodeSet(CNodeSetKey(type), 0);
    for (const std::string& id : ids) {
      // Skipped ids take no index: the ids a, empty, a, b give two nodes, not four.
      if (!id.empty() && set.findNode(id) < 0) network.addNode(set, id);
    }
    return set;
  }

  // Depends on the index alone and draws nothing at random. Node 0 gets a city, an age, two skills
  // and a measure, while node 7 matches no condition and stays bare; a seeded network has at least
  // eight agents, so that case is present.
  void addNodeProperties(CNode& node, std::int32_t index) {
    CAttributeList& properties = node.editProperties();
    if (index % 2 == 0) addProperty(properties, "city", CData(index % 4 == 0 ? "Zürich" : "s-Hertogenbosch"));
    // A quarter is exact in binary and short in decimal, so 20.25 survives both the exact and the
    // six-digit formats.
    if (index % 3 == 0) addProperty(properties, "age", CData(static_cast<double>(20 + index) + 0.25));
    if (index % 3 != 1) {
      // Several values of one name: a node with many skills.
      addProperty(properties, "skill", CData("chess"));
      addProperty(properties, "skill", CData("quoted \"go\""));
    }
    if (index == 1) {
      // Names our own keys might take, and a value XML cannot hold as it is.
      addProperty(properties, "type", CData("not the node set"));
      addProperty(properties, "weight", CData(12.0));
      addProperty(properties, "name", CData("ctl\x02text"));
    }
    if (index % 5 == 0) {
      addMeasure(node.editMeasures(), CAttributeMeasure("degree", {}, CData(static_cast<double>(index))));
    }
  }

  float weight() { return weights_[random_() % weights_.size()]; }

  void addGraphs(CNetwork& network) {
    const std::int32_t agents = network.findNodeSet(CNodeSetKey("agent"))->nodeCount();
    const std::int32_t skills = network.findNodeSet(CNodeSetKey("knowledge"))->nodeCount();

    CGraph& knows = network.addGraph(CGraphDescriptor("agent", "agent", "knows"), agents, agents);
    fill(knows, agents, agents, false);
    addGraphProperties(knows);
    CGraph& talks = network.addGraph(CGraphDescriptor("agent", "agent", "talks"), agents, agents);
    talks.setUndirected(true);
    fill(talks, agents, agents, true);
    CGraph& has = network.addGraph(CGraphDescriptor("agent", "knowledge", "has"), agents, skills);
    fill(has, agents, skills, false);
    network.addGraph(CGraphDescriptor("knowledge", "knowledge", "empty"), skills, skills);
  }

  // Visits the cells row by row. With the ten usual weights and eight agents, a directed graph
  // puts the first eight in row 0 and the last two in columns 0 and 1 of row 1; each later cell
  // gets an edge for about one draw in three. A graph with fewer cells than weights leaves the
  // remaining weights unused.
  void fill(CGraph& graph, std::int32_t rows, std::int32_t columns, bool undirected) {
    // Every weight once, then more at random, a self-loop among them.
    std::size_t next = 0;
    for (std::int32_t row = 0; row < rows; ++row) {
      // An undirected graph is walked from the diagonal rightwards only, so that a pair is visited
      // once and its two cells cannot get different weights.
      for (std::int32_t column = undirected ? row : 0; column < columns; ++column) {
        if (next >= weights_.size() && random_() % 3 != 0) continue;
        const float value = next < weights_.size() ? weights_[next++] : weight();
        graph.setEdge(row, column, CAttributeEdge<float>(value));
        // On the diagonal this sets the same cell again to the same value.
        if (undirected) graph.setEdge(column, row, CAttributeEdge<float>(value));
      }
    }
  }

  static void addGraphProperties(CGraph& graph) {
    addProperty(graph.properties, "source", CData("survey 2026"));
    addMeasure(graph.measures, CAttributeMeasure("density", {}, CData(0.375)));
  }

  static void addNetworkProperties(CNetwork& network) {
    addProperty(network.properties, "collected by", CData("field team"));
    addProperty(network.properties, "wave", CData(2.0));
  }

  std::mt19937 random_;
  std::vector<std::string> agentIds_;
  std::vector<float> weights_;
};

// Control characters but tab, LF and CR as U+FFFD, as every XML writer must
// write them; LF and CR too where the format holds no line break.
std::string xmlVisible(std::string_view text, const CFormatHolds& holds) {
  // Declared outside the block because text may be pointed at it and is read until the end.
  std::string lines;
  if (!holds.carriageReturns) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      // The CR of a CR LF pair is dropped and its LF kept, so the pair becomes one line break, not
      // two.
      if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
      lines += text[at] == '\r' ? '\n' : text[at];
    }
    text = lines;
  }
  std::string out;
  for (const char c : text) {
    // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass for
    // control characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    const bool lineBreak = c == '\n' || c == '\r';
    if ((byte < 0x20 && c != '\t' && !lineBreak) || (lineBreak && !holds.lineBreaks)) {
      out += "\xEF\xBF\xBD";
    } else {
      out += c;
    }
  }
  return out;
}

// Quoted so that a line break or outer blank in an id shows.
std::string quoted(std::string_view text, const CFormatHolds& holds) { return "[" + xmlVisible(text, holds) + "]"; }

// Zero digits asks for the shortest text that reads back as the same double; a positive count
// rounds, as a file with that many digits does.
std::string numberText(double value, int digits) {
  if (value == 0) return "0";  // -0 and 0 are one value to every reader
  char text[64];
  if (digits > 0) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
  }
  const auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero, so the end has to come from result.ptr.
  return std::string(text, result.ptr);
}

// The exact form is made from the float itself: 0.1f gives 0.1, but widened to double it would
// give 0.10000000149011612.
std::string weightText(float value, int digits) {
  if (digits > 0) return numberText(value, digits);
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return value == 0 ? "0" : std::string(text, result.ptr);
}

std::string dataText(const CData& data, const CFormatHolds& holds) {
  double real = 0;
  if (data.getReal(0, real)) {
    const std::string text = numberText(real, holds.significantDigits);
    // Without property types a number is bracketed like a text, so the number 12 and the text 12
    // both become [12].
    return holds.propertyTypes ? text : quoted(text, holds);
  }
  return quoted(data.valueText(0), holds);
}

void describeProperties(std::string& out, const std::string& indent, const CAttributeList& properties,
                        const CMeasureList& measures, const CFormatHolds& holds, bool held) {
  const std::string* last = nullptr;
  for (const CAttribute& property : properties) {
    // Compares with the property just before only, so values of one name count as repeated when
    // they stand next to each other. Of the skills chess and quoted "go", a format without
    // repeated values shows chess.
    const bool repeated = last != nullptr && *last == property.name;
    last = &property.name;
    if (!held || (repeated && !holds.repeatedValues)) continue;
    out += indent + "property " + quoted(property.name, holds) + " = " + dataText(property.data, holds) + "\n";
  }
  // Measures follow their own flag and are described even when held is false.
  if (!holds.measures) return;
  for (const CAttributeMeasure& measure : measures) {
    out += indent + "measure " + quoted(measure.name, holds) + " = " + dataText(measure.value, holds) + "\n";
  }
}

// Edges are named by node ids, not by row and column numbers. An undirected graph filled by this
// maker lists each tie in both directions, since both cells are set.
void describeEdges(std::string& out, const CNetwork& network, const CGraph& graph, const CFormatHolds& holds) {
  const CNodeSet* rows = network.findNodeSet(graph.descriptor.source);
  const CNodeSet* columns = network.findNodeSet(graph.descriptor.target);
  if (rows == nullptr || columns == nullptr) {
    out += "  (a node set of the graph is missing)\n";
    return;
  }
  // No node-set lines are written in this case, so a node without edges would go unnoticed if the
  // ids were not listed here.
  if (!holds.wholeNetwork) {
    out += "  rows";
    for (const CNode& node : rows->nodes()) out += " " + quoted(node.id(), holds);
    out += "\n  columns";
    for (const CNode& node : columns->nodes()) out += " " + quoted(node.id(), holds);
    out += "\n";
  }
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    for (const auto& entry : graph.row(row)) {
      const float value = entry.edge().value;
      if (value == 0 && !holds.zeroEdges) continue;
      out += "  edge " + quoted(rows->node(row).id(), holds) + " " + quoted(columns->node(entry.column).id(), holds) +
             " = " + weightText(value, holds.significantDigits) + "\n";
    }
  }
}

}  // namespace

// The default CFormatHolds keeps line breaks and carriage returns, so both pass unchanged.
std::string xmlVisibleText(std::string_view text) { return xmlVisible(text, CFormatHolds{}); }

CNetwork roundTripNetwork(std::uint32_t seed) { return CNetworkMaker(seed, {}, {}).make(); }

CNetwork roundTripNetwork(std::uint32_t seed, std::vector<std::string> agentIds, std::vector<float> weights) {
  return CNetworkMaker(seed, std::move(agentIds), std::move(weights)).make();
}

// A flag holds only if both formats hold it. A field added to CFormatHolds needs a line here too,
// or the result keeps its default whatever a and b say.
CFormatHolds bothHold(const CFormatHolds& a, const CFormatHolds& b) {
  CFormatHolds both;
  both.wholeNetwork = a.wholeNetwork && b.wholeNetwork;
  both.zeroEdges = a.zeroEdges && b.zeroEdges;
  both.direction = a.direction && b.direction;
  both.propertyTypes = a.propertyTypes && b.propertyTypes;
  both.nodeProperties = a.nodeProperties && b.nodeProperties;
  both.repeatedValues = a.repeatedValues && b.repeatedValues;
  both.measures = a.measures && b.measures;
  both.graphProperties = a.graphProperties && b.graphProperties;
  both.lineBreaks = a.lineBreaks && b.lineBreaks;
  both.carriageReturns = a.carriageReturns && b.carriageReturns;
  both.edgelessGraphs = a.edgelessGraphs && b.edgelessGraphs;
  const int fewer = std::min(a.significantDigits, b.significantDigits);
  // Zero means exact, so it must not win as the smaller number: 0 and 6 give 6, 6 and 4 give 4,
  // and 0 and 0 stay 0.
  both.significantDigits = fewer > 0 ? fewer : std::max(a.significantDigits, b.significantDigits);
  return both;
}

std::string describeNetwork(const CNetwork& network, const CFormatHolds& holds) {
  std::string out;
  if (holds.wholeNetwork) {
    for (const CNodeSet& set : network.nodeSets) {
      out += "nodeset " + quoted(set.typeName(), holds) + "\n";
      for (const CNode& node : set.nodes()) {
        out += " node " + quoted(node.id(), holds) + "\n";
        describeProperties(out, "  ", node.properties(), node.measures(), holds, holds.nodeProperties);
      }
    }
  }
  for (const CGraph& graph : network.graphs) {
    // Has to match a reader that never learns of such a graph; even its heading line would make
    // the texts differ.
    if (graph.edgeCount() == 0 && !holds.edgelessGraphs) continue;
    out += "graph";
    if (holds.wholeNetwork) {
      out += " " + quoted(graph.descriptor.source.type, holds) + " " + quoted(graph.descriptor.target.type, holds) +
             " " + quoted(graph.id(), holds);
    }
    if (holds.direction) out += graph.undirected() ? " undirected" : " directed";
    out += "\n";
    describeEdges(out, network, graph, holds);
    if (holds.wholeNetwork)
      describeProperties(out, "  ", graph.properties, graph.measures, holds, holds.graphProperties);
  }
  if (holds.wholeNetwork)
    describeProperties(out, "", network.properties, network.measures, holds, holds.graphProperties);
  return out;
}

}  // namespace tabulink_testing
