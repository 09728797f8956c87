#pragma once

#include <cstdint>
#include <iosfwd>

class IGraph;
template <typename E, typename V>
class CSparseGraphT;
template <typename V>
class CAttributeEdge;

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

// Writes the graph's edges one per line, for a graph too large to print as a
// matrix: row, column (both counting from 1) and weight, separated by
// `delimiter`, each line ended by a line feed; rows in order, a row's columns
// ascending.
void writeEdgeList(std::ostream& out, const CSparseGraphT<CAttributeEdge<float>, float>& graph, char delimiter);
