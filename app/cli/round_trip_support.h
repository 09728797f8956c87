#pragma once

// The round-trip guard's two halves: seeded networks that hold everything a
// trip may lose, and a description of a network as text, cut down to what a
// format can hold, so that two networks compare as two strings and a failed
// comparison shows its first difference.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/network.h"

namespace tabulink_testing {

// What a file format keeps of a network.
struct CFormatHolds {
  bool wholeNetwork = true;     // node sets and their types, every graph, properties, measures
  bool zeroEdges = true;        // an edge of value 0 (a matrix cannot tell it from no edge)
  bool direction = true;        // whether a graph is undirected
  bool propertyTypes = true;    // a number stays a number (DyNetML reads every property as text)
  bool nodeProperties = true;   // the first value of each of a node's properties
  bool repeatedValues = true;   // a property's further values of one name
  bool measures = true;         // of nodes, graphs and the network
  bool graphProperties = true;  // of graphs and the network
  bool lineBreaks = true;       // in a text; without, each CR and LF is U+FFFD
  bool carriageReturns = true;  // in a text; without, CR LF and a lone CR read back as LF
  bool edgelessGraphs = true;   // a graph without edges (edge tables name graphs only by their edges)
  int significantDigits = 0;    // of each value and number; 0 for the exact value
};

// What both of two formats keep: the trip from one to the other keeps no more.
CFormatHolds bothHold(const CFormatHolds& a, const CFormatHolds& b);

// A network of a few node sets (one empty), several graphs (one directed and
// one undirected between the same node set, one between two sets, one
// without edges), node ids that need quoting or escaping in every format
// (quotes, line breaks, outer blanks, the delimiters, numbers, non-ASCII),
// weights at the edges of the float range (0, negative, tiny, huge, the
// largest float), and properties (several values of one name, numbers and
// texts) and measures on nodes and graphs. The same seed gives the same
// network.
CNetwork roundTripNetwork(std::uint32_t seed);

// The same with the agents' ids and the weights given: ids empty or repeated
// are passed over, and with no weights the usual ones are used.
CNetwork roundTripNetwork(std::uint32_t seed, std::vector<std::string> agentIds, std::vector<float> weights);

// One line per node set, node, property, measure, graph and edge, in the
// network's order. With !holds.wholeNetwork only the graphs are described,
// each as its row and column ids and its edges (the node-set types, the
// graph's id and everything else left out), as single-graph files keep
// them. Characters XML cannot hold are described as U+FFFD whatever the
// network holds, since every XML writer must write them so.
std::string describeNetwork(const CNetwork& network, const CFormatHolds& holds);

// `text` with its control characters but tab, LF and CR as U+FFFD, as every
// XML writer must write them.
std::string xmlVisibleText(std::string_view text);

}  // namespace tabulink_testing
