/*
 * Walks graphs row by row and ends the process through fuzzFailure at the first broken rule. Two
 * graphs are compared by position, so dimensions and row lengths are checked before an entry is
 * indexed.
 */
#include "fuzz/graph_check.h"

#include "base/text.h"
#include "fuzz/fuzz_check.h"

void checkGraph(const CGraph& graph) {
  FUZZ_CHECK(graph.rowCount() >= 0 && graph.columnCount() >= 0);
  std::int64_t edges = 0;
  for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
    // Starting at -1 lets column 0 pass but stops a negative one. The strict comparison also stops
    // a repeat: columns 0, 2, 2 fail at the third entry.
    std::int32_t previous = -1;
    for (const auto& entry : graph.row(i)) {
      FUZZ_CHECK_MSG(entry.column > previous, "row " + intToText(i) + " is out of order");
      FUZZ_CHECK_MSG(entry.column < graph.columnCount(),
                     "an edge at column " + intToText(entry.column) + " of " + intToText(graph.columnCount()));
      previous = entry.column;
      ++edges;
    }
  }
  FUZZ_CHECK(edges == graph.edgeCount());
}

void checkSameEdges(const CGraph& a, const CGraph& b, const std::string& what) {
  FUZZ_CHECK_MSG(a.rowCount() == b.rowCount() && a.columnCount() == b.columnCount(),
                 what + ": " + intToText(a.rowCount()) + " x " + intToText(a.columnCount()) + " against " +
                     intToText(b.rowCount()) + " x " + intToText(b.columnCount()));
  for (std::int32_t i = 0; i < a.rowCount(); ++i) {
    FUZZ_CHECK_MSG(a.row(i).size() == b.row(i).size(), what + ": the edges of row " + intToText(i));
    for (std::size_t k = 0; k < a.row(i).size(); ++k) {
      const auto& x = a.row(i)[k];
      const auto& y = b.row(i)[k];
      // NaN never equals itself, so two NaN weights are accepted here as the same.
      FUZZ_CHECK_MSG(x.column == y.column && (x.value == y.value || (x.value != x.value && y.value != y.value)),
                     what + ": row " + intToText(i) + " column " + intToText(x.column) + " holds " +
                         realToText(x.value) + " against " + realToText(y.value));
    }
  }
}

CGraph sentinelGraph() {
  CGraph graph;
  // matrix_fuzzer.cpp compares this id literally, because checkSameEdges leaves the descriptor
  // out.
  graph.descriptor.id = "earlier";
  graph.resize(2, 3);
  graph.setUnitEdge(1, 2);
  return graph;
}
