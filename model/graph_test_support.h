#pragma once

// Graphs as one line of text that a test can compare.

#include <string>
#include <vector>

#include "base/text.h"
#include "model/graph.h"

namespace tabulink_testing {

// "(row,column)=value" per stored edge, 0-based, row by row, blank-separated.
inline std::string edgesOf(const CGraph& graph) {
  std::string out;
  for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
    for (const auto& entry : graph.row(i)) {
      if (!out.empty()) out += ' ';
      out += "(" + intToText(i) + "," + intToText(entry.column) + ")=" + realToText(entry.edge().value);
    }
  }
  return out;
}

// "ROWSxCOLUMNS".
inline std::string dimensionsOf(const CGraph& graph) {
  return intToText(graph.rowCount()) + "x" + intToText(graph.columnCount());
}

// The labels joined by "|".
inline std::string joined(const std::vector<std::string>& labels) {
  std::string text;
  for (const std::string& label : labels) text += (text.empty() ? "" : "|") + label;
  return text;
}

}  // namespace tabulink_testing
