#pragma once

// Writes a network as a GEXF 1.3 document (layout in gexf_format.h) for
// Gephi and the tools that read its files: nodes with their ids, node sets,
// titles and properties, edges with weights, graphs and attributes. Counted
// in `leftBehind`: measures, the network's and graphs' properties, the time
// period, and repeated properties of one name (only the first is written).

#include <iosfwd>
#include <string>

#include "base/left_behind.h"
#include "model/network.h"

void writeGexf(const CNetwork& network, std::ostream& out, CLeftBehind& leftBehind);

// Saves at `path`, replacing the file only once it is complete.
void writeGexfFile(const CNetwork& network, const std::string& path, CLeftBehind& leftBehind);
