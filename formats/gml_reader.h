#pragma once

// Reads a GML document into a network (layout in gml_format.h): files
// written by Tabulink come back as the network they were written from, and
// files of igraph, networkx and Cytoscape load with their nodes, labels,
// edges, weights and scalar data.
//
// The first "graph" list is read; nodes go to the node set their "type"
// names, edges to the graph their "graph" names between their nodes' node
// sets (the default id without one). An edge is undirected when its
// "directed" is 0, else when the graph's is (GML's default); an undirected
// one-mode graph holds each edge both ways. Other scalar keys of a node, an
// edge or the graph become properties, edge attributes and the network's
// properties; lists among them are passed over and counted.
//
// Refused, with "Invalid GML at line N: " and the reason: a token GML has no
// place for, an unclosed string or list, a node without a numeric id or one
// declared twice, an edge without a source or target, or naming a node the
// file lacks, a weight that is no number; and a document without a graph.
// The network is then as it was.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/network.h"

// Replaces `network` by the network of `text`; answers how many lists and
// keys were passed over.
std::int64_t readGmlText(std::string_view text, CNetwork& network);
std::int64_t readGmlFile(const std::string& path, CNetwork& network);

// Whether `head` starts, past blanks, comments and other keys, a "graph [".
bool isGmlText(std::string_view head) noexcept;
