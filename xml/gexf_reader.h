#pragma once

// Reads a GEXF document into a network (layout in gexf_format.h), through
// expat: files written by Tabulink come back as the network they were
// written from, and files of Gephi and networkx load with their nodes,
// edges, weights and attributes.
//
// - Nodes go to the node set their "tabulink.type" attribute names, else
//   their "type" ("agent" without one), their title likewise, and take their
//   label as id (their GEXF id without one); their other attributes, a declared default standing in for a missing
//   value, become properties, reals where the declaration says a number. Nested nodes are read as nodes of their own. A
//   tabulink:network element of ours puts the node sets and graphs in their order and adds those without nodes or
//   edges.
// - Edges go to the graph their kind names between their nodes' node sets
//   (the default id without one), weigh their weight (1 without one) and
//   keep their other attributes. An edge is undirected when its type, else
//   the graph's defaultedgetype says so ("mutual" counts as undirected); a
//   graph takes the direction of its first edge, and an undirected one-mode
//   graph holds each edge both ways.
// - Dynamic data (spells, start and end times, dynamic attribute classes)
//   and visual data (viz: colours, positions, sizes, shapes) are passed over
//   and counted.
//
// Refused, with "Invalid GEXF at line N: " and the reason: a document that
// is not well formed, whose root is not <gexf>, that declares a node twice,
// whose edge names a node the document lacks or has no source or target,
// whose weight is no number, or whose value names no declared attribute;
// and a document without a <graph>. The network is then as it was.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/network.h"

// Replaces `network` by the network of `text`; answers how many elements
// and attributes were passed over.
std::int64_t readGexfText(std::string_view text, CNetwork& network);
// The same for the file at `path`. "Could not open the file" for a file
// that cannot be read.
std::int64_t readGexfFile(const std::string& path, CNetwork& network);

// Whether `head`, the start of a document, has a <gexf> root.
bool isGexfText(std::string_view head) noexcept;
