#pragma once

#include <cstdint>
#include <iosfwd>

class IGraph;

// Writes the readable summary that the graph printers put before the matrix,
// each line ended by a line feed:
//   Type   : <source x target>
//   Name   : <id>
//   Dim    : <rows> x <columns>
//   Attribs: <properties, separated by ", ">      (only when there are any)
//   Measures: <measures, separated by ", ">      (only when there are any)
//   Edges  :
// A property prints as [category:]name=value[,value...]; a measure as its
// name, "[" and the full texts of its inputs separated by "," and "]" when it
// has inputs, a line feed, then "=" and its values separated by blanks.
void writeGraphSummary(std::ostream& out, const IGraph& graph, std::int32_t rowCount, std::int32_t columnCount);
