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
//   "directed" data, else the graph's edgedefault says so. A graph is
//   undirected when all its edges are; an undirected edge of a one-mode
//   graph holds both ways, so that no edge changes direction where a file
//   mixes both kinds.
// - Edges of one pair (parallel edges of a multigraph, and in an undirected
//   graph a-b beside b-a) are combined under a policy, sums in double
//   precision; the account counts them.
// - Keys of one attr.name are one attribute whatever their types (networkx
//   writes "weight" as long and as double): an element's value comes from
//   whichever of them it carries, the first declared where it carries
//   several (the others are then properties of that name).
// - Of several top-level <graph> elements the one asked for is read, the
//   first when none is asked for or none has that id; the account names the
//   others.
// - Data whose content is further XML (yEd's drawing) and keys without an
//   attr.name that carry a yfiles.type are passed over, but for the text of
//   yEd's node label, a node's name when no key names it; ports are passed
//   over.
// - The document may be in any encoding expat reads, or Windows-1252; an
//   entity whose definition lies outside the document is refused.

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

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/network.h"

class CWorkerPool;

struct CGraphmlReadOptions {
  // When not empty, the id of the <graph> to read.
  std::string_view graphId;
  // How an edge of a pair that already has one joins it.
  EdgeCombine combine = EdgeCombine::Add;
  // Every edge weighs 1 before it is combined: the value is the number of
  // edges of the pair.
  bool countEdges = false;
  // The threads a large document is read on; none: the caller's alone.
  CWorkerPool* pool = nullptr;
};

// What a read did beyond the network it gives, for the command's account.
struct CGraphmlReadReport {
  bool matched = false;                    // a <graph> had the id asked for
  std::int64_t combinedEdges = 0;          // edges joined to an earlier one of their pair
  std::int64_t bothWaysEdges = 0;          // undirected edges of directed graphs, set both ways
  std::vector<std::string> graphsLeftOut;  // top-level graphs not read, by id ("#N" without one)
};

// Replaces `network` by the network of the GraphML file at `path`, or leaves
// it as it was on failure. "Could not open the file" for a file that cannot
// be read.
CGraphmlReadReport readGraphmlFile(const std::string& path, CNetwork& network, const CGraphmlReadOptions& options);
// The same for a document in memory.
CGraphmlReadReport readGraphmlText(std::string_view text, CNetwork& network, const CGraphmlReadOptions& options);

// The same with the default options and `graphId` asked for; answers
// whether a <graph> had it.
bool readGraphmlFile(const std::string& path, CNetwork& network, std::string_view graphId = {});
bool readGraphmlText(std::string_view text, CNetwork& network, std::string_view graphId = {});

// The account's sentence for what `report` says beyond the network, each
// part starting "; " (empty when there is nothing to say); `policy` names
// the policy the edges were combined by.
std::string graphmlReportText(const CGraphmlReadReport& report, std::string_view policy);

// Whether `head`, the start of a document, is GraphML by its content: past a
// byte-order mark, blanks, the XML declaration, processing instructions,
// comments and a document type, its first element is <graphml> (in any
// namespace prefix). UTF-16 with a byte-order mark is looked at as its
// characters. A start that ends before the first element is not.
bool isGraphmlText(std::string_view head) noexcept;
// isGraphmlText of the start of the file at `path`, read as far as the first
// element however far that is; false for a file that cannot be read.
bool isGraphmlFile(const std::string& path);
