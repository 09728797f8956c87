#pragma once

// Writes a network as an edge table and a node table (layout in
// edge_table_format.h), for spreadsheet importers, graph databases and
// engines that span machines: every node with its node set and properties,
// every edge with its weight, its graph and, where any graph is undirected,
// its direction.
//
// What the tables have no place for is counted in `leftBehind`: node titles
// and measures, a node's further values of a property, edge attributes, the
// network's id, properties and time period, graphs' properties, graphs
// without edges and node sets without nodes, and text values that read back
// as numbers.

#include <iosfwd>
#include <string>

#include "base/left_behind.h"
#include "formats/edge_table_format.h"
#include "model/network.h"

// Writes the two tables to `edges` and `nodes`. Raises when a graph does not
// match its node sets.
void writeEdgeTables(const CNetwork& network, std::ostream& edges, std::ostream& nodes, EdgeTableDialect dialect,
                     CLeftBehind& leftBehind);

// Saves the tables at `edgesPath` and `nodesPath` (empty: the node table
// beside the edge table), replacing the files only once both are complete.
void writeEdgeTableFiles(const CNetwork& network, const std::string& edgesPath, const std::string& nodesPath,
                         EdgeTableDialect dialect, CLeftBehind& leftBehind);
