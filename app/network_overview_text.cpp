/*
 * Turns a computed network overview into plain text for people or one JSON object for scripts.
 * Both forms walk the node sets and then the graphs, appending to one string through small
 * helpers. The text leaves out figures that say nothing about a given graph and rounds the rest,
 * while the JSON writes the same fields for every graph at full precision.
 */
#include "app/network_overview_text.h"

#include <charconv>

#include "base/text.h"

namespace {

// Only exactly 1 takes the singular: "1 node", but "0 nodes" and "2 nodes".
std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
  return intToText(count) + " " + std::string(count == 1 ? one : many);
}

// Without a precision, to_chars writes the fewest digits that read back to the same double, at
// most 24 characters, so the buffer holds any value. It adds no terminating zero, so the end comes
// from the result pointer.
std::string shortest(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Six significant digits, as people read a figure.
std::string readable(double value) {
  // General format drops trailing zeros and turns to an exponent for large values: 0.5 stays
  // "0.5", a third gives "0.333333" and 1234567 gives "1.23457e+06".
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, result.ptr);
}

std::string kindOf(const CGraphOverview& graph) {
  return graph.sourceType + " x " + graph.targetType + ", " + (graph.undirected ? "undirected" : "directed");
}

void appendGraphText(std::string& out, const CGraphOverview& graph) {
  out += "graph " + graph.id + " (" + kindOf(graph) + "): " + counted(graph.nodes, "node", "nodes") + ", " +
         counted(graph.edges, "edge", "edges") + ", density " + readable(graph.density);
  // Self-loops are told only when both ends come from one node set, and reciprocity only when such
  // a graph is directed as well.
  if (graph.oneMode) out += ", " + counted(graph.selfLoops, "self-loop", "self-loops");
  if (graph.oneMode && !graph.undirected) out += ", reciprocity " + readable(graph.reciprocity);
  // With no edges there is no weight to take a minimum, mean or maximum of.
  if (graph.edges > 0) {
    out += ", weight min " + readable(graph.weightMin) + " mean " + readable(graph.weightMean) + " max " +
           readable(graph.weightMax);
  }
  out += ", " + counted(graph.isolatedNodes, "isolated node", "isolated nodes") + ", " +
         counted(graph.components, "weakly connected component", "weakly connected components") + " (the largest " +
         counted(graph.largestComponent, "node", "nodes") + ")\n";
  // A graph without edges ends after its first line; its degrees would all be 0.
  if (graph.edges == 0) return;
  out += "  highest degree:";
  for (std::size_t k = 0; k < graph.highestDegree.size(); ++k) {
    const CDegreeEntry& entry = graph.highestDegree[k];
    // In a graph between two sets the same id may stand in both, so the set is named beside it.
    out += (k == 0 ? " " : ", ") + entry.id + (graph.oneMode ? "" : " (" + entry.nodeSet + ")") + " " +
           intToText(entry.degree);
  }
  out += "\n";
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// The value must already be JSON: numbers and true or false go in as they are, strings through
// jsonString first. The name is escaped here, which matters for property names, as they come from
// the network. Pass `first` for the first field of an object, or it opens with a comma.
void appendField(std::string& out, std::string_view name, const std::string& value, bool first = false) {
  if (!first) out += ", ";
  appendJsonString(out, name);
  out += ": " + value;
}

std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

// Every field is written whatever the graph is like, so a script finds the same keys each time,
// even a reciprocity for an undirected graph.
void appendGraphJson(std::string& out, const CGraphOverview& graph) {
  out += "{";
  appendField(out, "id", jsonString(graph.id), true);
  appendField(out, "source", jsonString(graph.sourceType));
  appendField(out, "target", jsonString(graph.targetType));
  appendField(out, "directed", graph.undirected ? "false" : "true");
  appendField(out, "nodes", intToText(graph.nodes));
  appendField(out, "edges", intToText(graph.edges));
  appendField(out, "density", shortest(graph.density));
  appendField(out, "selfLoops", intToText(graph.selfLoops));
  appendField(out, "reciprocity", shortest(graph.reciprocity));
  appendField(out, "weightMin", shortest(graph.weightMin));
  appendField(out, "weightMean", shortest(graph.weightMean));
  appendField(out, "weightMax", shortest(graph.weightMax));
  appendField(out, "isolatedNodes", intToText(graph.isolatedNodes));
  appendField(out, "weaklyConnectedComponents", intToText(graph.components));
  appendField(out, "largestComponent", intToText(graph.largestComponent));
  out += ", \"highestDegree\": [";
  for (std::size_t k = 0; k < graph.highestDegree.size(); ++k) {
    const CDegreeEntry& entry = graph.highestDegree[k];
    out += k == 0 ? "{" : ", {";
    appendField(out, "id", jsonString(entry.id), true);
    appendField(out, "nodeSet", jsonString(entry.nodeSet));
    appendField(out, "degree", intToText(entry.degree));
    out += "}";
  }
  out += "]}";
}

}  // namespace

std::string overviewText(const CNetworkOverview& overview) {
  std::string out;
  for (const CNodeSetOverview& set : overview.nodeSets) {
    out += "node set " + set.type + ": " + counted(set.nodes, "node", "nodes") + "\n";
    for (const CPropertyCount& property : set.properties) {
      out += "  property " + property.name + ": " + counted(property.nodes, "node", "nodes") + "\n";
    }
  }
  for (const CGraphOverview& graph : overview.graphs) appendGraphText(out, graph);
  return out;
}

std::string overviewJson(const CNetworkOverview& overview) {
  std::string out = "{\"nodeSets\": [";
  for (std::size_t k = 0; k < overview.nodeSets.size(); ++k) {
    const CNodeSetOverview& set = overview.nodeSets[k];
    out += k == 0 ? "{" : ", {";
    appendField(out, "type", jsonString(set.type), true);
    appendField(out, "nodes", intToText(set.nodes));
    out += ", \"properties\": {";
    for (std::size_t p = 0; p < set.properties.size(); ++p) {
      // Properties are keyed by their name: a set "agent" of 4 nodes, 2 of them with a city, gives
      // {"type": "agent", "nodes": 4, "properties": {"city": 2}}. A set with none gives {}.
      appendField(out, set.properties[p].name, intToText(set.properties[p].nodes), p == 0);
    }
    out += "}}";
  }
  out += "], \"graphs\": [";
  for (std::size_t k = 0; k < overview.graphs.size(); ++k) {
    if (k > 0) out += ", ";
    appendGraphJson(out, overview.graphs[k]);
  }
  out += "]}\n";
  return out;
}
