#pragma once

// Single-graph files as networks, so that a file's labels, node classes and
// every matrix survive on the way to another format.
//
// Reading: the rows and columns become node sets, of the types the file
// names (the DL extended header), "agent" otherwise; a one-mode graph has
// one set, a two-mode graph without types joins agents to events. A
// graph is one-mode when its types are equal, or, where the file names none,
// when it is square and its row and column labels do not differ. Nodes take
// the file's labels as ids; a node without a label takes its number, 1..n.
// Every matrix or level becomes a graph with its label as id; unlabelled,
// a lone graph takes the default id (its node classes) and several take
// their numbers.
//
// Writing: one graph, or for DL and UCINET several graphs between the same
// two node sets, with the node ids as labels (none when the ids are just
// the numbers 1..n) and the graph ids as matrix or level labels (none for a
// lone graph whose id is the default); where a file holds no types, its
// reader gives the defaults above.

#include <string>
#include <vector>

#include "base/left_behind.h"
#include "model/graph_file_type.h"
#include "model/network.h"

// What a single-graph file holds, settled as the network would hold it:
// every graph carries its node-set types and its id, and the labels are
// complete (one per row and column) or empty where the nodes are just
// numbered. Node sets are not made, so that a file declaring a million
// nodes and two edges costs two edges.
struct CGraphFileContent {
  std::vector<CGraph> graphs;
  std::int32_t rowCount = 0;
  std::int32_t columnCount = 0;
  std::vector<std::string> rowLabels;
  std::vector<std::string> columnLabels;  // the row labels again for a one-mode graph
  bool oneMode = true;
};

// The content of a raw, CSV, DL or UCINET file. Raises what the format's
// reader raises. A file that declares no matrix gives no graphs.
CGraphFileContent readGraphFileContent(const std::string& fileName, GraphFileType fileType);

// The network of a file's content: its node sets, nodes and graphs. Raises
// the network's messages when the graphs do not fit one network (two
// matrices of the same label, say).
CNetwork networkOf(CGraphFileContent content);

// readGraphFileContent, then networkOf.
CNetwork readGraphFileNetwork(const std::string& fileName, GraphFileType fileType);

// Writes `graphs`, all between the same two node sets of `rowLabels` and
// `columnLabels` (empty: numbered), to a single-graph file, and answers what
// the file leaves behind: node-set types its reader would not give back
// (every format but a two-mode DL file, whose extended header holds them;
// a one-mode DL file goes without one, which other readers refuse), the
// direction of undirected graphs, and in a matrix (raw, CSV, UCINET) every
// edge of value 0, which reads as no edge. Raises, before writing anything,
// "The graph G has R x C nodes: a F file holds a graph of at least one node
// each way; DyNetML and GraphML hold it as it is." for a graph with a side of
// no nodes, "A raw or CSV file holds one graph." for several graphs in a
// matrix file, and what the format's writer raises; the earlier file stays
// as it was on failure.
CLeftBehind writeGraphFile(const std::vector<const CGraph*>& graphs, const std::vector<std::string>& rowLabels,
                           const std::vector<std::string>& columnLabels, const std::string& fileName,
                           GraphFileType fileType);

// The same for graphs of `network`, labelled by their node sets' ids.
CLeftBehind writeGraphFileFromNetwork(const CNetwork& network, const std::vector<const CGraph*>& graphs,
                                      const std::string& fileName, GraphFileType fileType);
