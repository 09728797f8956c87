#pragma once

// Reads an edge table and its node table (layout in edge_table_format.h)
// into a network: tables written by Tabulink in any dialect come back as
// the network they were written from, and tables of other tools load with
// their nodes, edges and weights.
//
// - Each row of the node table is a node of the node set its type names (an
//   agent without one), its id its label where it has one, else its id; the
//   other columns are its properties, a cell left empty giving none.
// - Each row of the edge table is an edge between the nodes it names (by
//   their ids in the node table), of the graph its graph column names
//   between the two node sets: one graph per id and pair of node sets, its id
//   the node classes without one, undirected when its first edge says so.
//   An undirected edge within one node set stands for both directions; of
//   repeated edges the last weight stays. Columns of neither table's layout
//   are passed over and counted.
//
// Refused, with "Invalid edge table at line N: " or "Invalid node table at
// line N: " and the reason: a table without its id, source or target
// column, a row of more fields than its header, a node id given twice, an
// edge naming a node the node table lacks, a weight or typed value that is
// no number, a direction that is neither. The network is then as it was.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/network.h"

class CTokenizer;

// Replaces `network` by the network of the tables; `nodes` may be null.
// Answers the number of columns passed over.
std::int64_t readEdgeTables(CTokenizer& edges, CTokenizer* nodes, CNetwork& network);

// The same for text in memory; an empty `nodes` is no node table.
std::int64_t readEdgeTableText(std::string_view edges, std::string_view nodes, CNetwork& network);

// The same for the files: `nodesPath`, or when it is empty the node table
// beside the edge table if there is one. "Could not open the file" for a
// file that cannot be read.
std::int64_t readEdgeTableFiles(const std::string& edgesPath, const std::string& nodesPath, CNetwork& network);
