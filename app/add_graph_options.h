#pragma once

// What Add Graph can do beyond the window's controls, for the command line.
// The defaults are the window's Add Graph: every edge of value 1, a pair
// named again leaving one edge of value 1, a directed graph, no report.

#include <string>
#include <string_view>
#include <utility>

// What a pair of nodes named again by a later row does to its edge.
enum class DuplicatePolicy {
  Last,   // the later row's value replaces the edge's
  First,  // the edge keeps its value
  Count,  // the edge's value grows by 1 a row
  Sum,    // the row's value is added to the edge's
  Max,    // the edge keeps the larger value
};

// The policies by the words that name them on the command line.
inline constexpr std::pair<std::string_view, DuplicatePolicy> kDuplicatePolicyWords[] = {
    {"last", DuplicatePolicy::Last}, {"first", DuplicatePolicy::First}, {"count", DuplicatePolicy::Count},
    {"sum", DuplicatePolicy::Sum},   {"max", DuplicatePolicy::Max},
};

inline constexpr std::string_view duplicatePolicyWord(DuplicatePolicy policy) noexcept {
  for (const auto& [word, each] : kDuplicatePolicyWords) {
    if (each == policy) return word;
  }
  return {};
}

struct CAddGraphOptions {
  // The column whose cell, a whole decimal number, is the edge's value; -1:
  // every edge has the value 1. A row whose cell is not a number is passed over.
  int weightColumn = -1;
  // Also applies to an edge the graph held before.
  DuplicatePolicy duplicates = DuplicatePolicy::Last;
  // A new graph is made undirected (an existing one must be undirected
  // already), and a row naming b and a sets the edge of a and b: both cells,
  // to one value. Only for a graph within one node set.
  bool undirected = false;
  // When not empty, the comma-separated file that lists every row passed
  // over with its line, its reason and its fields; replaced on every run.
  std::string passedOverPath;
};
