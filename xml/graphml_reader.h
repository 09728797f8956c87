#pragma once

// Reads a GraphML document into a network (layout in graphml_format.h),
// through expat, a conformant XML parser: files written by Tabulink come
// back as the network they were written from, and files of igraph,
// networkx, Gephi, Cytoscape and yEd load with their nodes, edges and data.
//
// - Nodes go to the node set their "type" names ("agent" without one) and
//   take their "name" as id (their GraphML id without one); edges go to the
//   graph their "graph" names between their nodes' node sets (the default id
//   without one), weigh their "weight" (1 without one) and keep their other
//   data as attributes; a key's <default> stands in for missing data. Node
//   data of other keys become properties, reals where the key says a number.
//   Data of the <graph> become the network's properties; its id the
//   network's id.
// - An edge is undirected when its "directed" attribute, else its
//   "directed" data, else the graph's edgedefault says so; a graph takes the
//   direction of its first edge, and an undirected one-mode graph holds each
//   edge both ways.
// - Of several top-level <graph> elements the one asked for is read, the
//   first when none is asked for or none has that id.
// - Data whose content is further XML (yEd's drawing) and keys without an
//   attr.name that carry a yfiles.type are passed over; so are ports.
//
// A document of a few megabytes or more is read on the worker pool's threads
// when it is plain UTF-8 without a document type: nodes and keys on one
// parser up to the first edge, the edges in pieces of their own, each on a
// parser that starts with the document's root and graph tags. A piece that
// fails, or holds anything but edges (a node, data of the graph, a second
// graph), leaves the rest to the one parser, which goes on from the first
// edge: the network and the message are those of one thread.
//
// Refused, with "Invalid GraphML at line N: " and the reason: a document
// that is not well formed, whose root is not <graphml>, that declares a key
// or a node twice, whose data names no declared key, whose edge names an
// endpoint no node declares, whose weight is no number, that nests a graph
// in a node or an edge, or that holds a hyperedge; and a document without a
// <graph>. The network is then as it was.

#include <string>
#include <string_view>

#include "model/network.h"

// Replaces `network` by the network of the GraphML file at `path`, or leaves
// it as it was on failure. `graphId`, when not empty, asks for the <graph>
// of that id; answers whether a <graph> had it. "Could not open the file"
// for a file that cannot be read.
bool readGraphmlFile(const std::string& path, CNetwork& network, std::string_view graphId = {});

// The same for a document in memory.
bool readGraphmlText(std::string_view text, CNetwork& network, std::string_view graphId = {});

// Whether `head`, the start of a document, is GraphML by its content: past a
// byte-order mark, blanks, the XML declaration, processing instructions,
// comments and a document type, its first element is <graphml> (in any
// namespace prefix). A start that ends before the first element is not.
bool isGraphmlText(std::string_view head) noexcept;
// isGraphmlText of the start of the file at `path`; false for a file that
// cannot be read.
bool isGraphmlFile(const std::string& path);
