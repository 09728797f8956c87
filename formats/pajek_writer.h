#pragma once

// Writes a network as a Pajek .net file (layout in pajek_format.h), read by
// Pajek and the tools that exchange its files: every node as a vertex with
// its id as label, every graph's edges with their weights, the node sets in
// a partition file beside it or, for a two-mode network, in the header.
//
// What the format has no place for is counted in `leftBehind`: node
// properties and titles, edge attributes, the network's and graphs'
// properties, measures, the time period, and a lone graph's id other than
// its node classes. A weight is written as the shortest text that reads back
// to it.

#include <iosfwd>
#include <string>

#include "base/left_behind.h"
#include "model/network.h"

// Whether `network` needs a partition file for its node sets.
bool pajekNeedsPartition(const CNetwork& network);

// The partition file beside `netPath`: its extension replaced by .clu.
std::string pajekPartitionPath(const std::string& netPath);

// Writes the .net text to `out` and, when `partition` is not null and the
// network needs one, the partition to it; without `partition` the node sets
// beyond the first are counted as left behind. Raises when a graph does not
// match its node sets.
void writePajek(const CNetwork& network, std::ostream& out, std::ostream* partition, CLeftBehind& leftBehind);

// Saves `network` at `path` and its partition beside it (also where it needs
// none but an earlier partition is there, which would else be read with the
// new file), replacing the files only once both are complete.
void writePajekFile(const CNetwork& network, const std::string& path, CLeftBehind& leftBehind);
