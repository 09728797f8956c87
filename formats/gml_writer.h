#pragma once

// Writes a network as one GML graph (layout in gml_format.h), read by the
// tools that take GML: every node with its id, node set, title and
// properties, every edge with its weight, graph and attributes. Counted in
// `leftBehind`: measures, property categories aside, the graphs' own
// properties, node sets' names, properties renamed to fit GML's keys, and
// repeated properties of one name (only the first is written).

#include <iosfwd>
#include <string>

#include "base/left_behind.h"
#include "model/network.h"

void writeGml(const CNetwork& network, std::ostream& out, CLeftBehind& leftBehind);

// Saves at `path`, replacing the file only once it is complete.
void writeGmlFile(const CNetwork& network, const std::string& path, CLeftBehind& leftBehind);

// Appends `text` as a GML string's content (without its quotes).
void appendGmlText(std::string& out, std::string_view text);
