#pragma once

// What Add Graph makes of one table row, whichever way its table is read:
// the rules a row is passed over by, tried in this order, what it counts
// as, the reason the report of the rows passed over gives, and the lines the
// log gets for it.
//
//   1. a weight that is not a number passes the row over before any node is
//      looked up, so that such a row creates none;
//   2. a missing source node, then a missing target node (create-nodes off);
//      a missing target counts as the reason even when the source cell is
//      empty;
//   3. an empty source cell, then an empty target cell;
//   4. otherwise the row sets an edge.
//
// The nodes a row creates are logged before its edge, the source's first.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "app/add_graph_options.h"
#include "app/row_pass_counts.h"

// What a look-up found for a cell, besides a node's index (0 or more).
inline constexpr std::int32_t kEmptyCell = -1;
inline constexpr std::int32_t kMissingNode = -2;  // and no node is to be made

enum class GraphRow : std::uint8_t { BadWeight, MissingSource, MissingTarget, EmptySource, EmptyTarget, Edge };

// Whether the weight read from a row's cell passes the row over.
inline bool weightPassesOver(float weight) noexcept { return std::isnan(weight); }

// The row whose weight (when the pass reads one) and whose cells' look-ups
// are these.
constexpr GraphRow graphRowOf(bool badWeight, std::int32_t source, std::int32_t target) noexcept {
  if (badWeight) return GraphRow::BadWeight;
  if (source == kMissingNode) return GraphRow::MissingSource;
  if (target == kMissingNode) return GraphRow::MissingTarget;
  if (source == kEmptyCell) return GraphRow::EmptySource;
  if (target == kEmptyCell) return GraphRow::EmptyTarget;
  return GraphRow::Edge;
}

// The reason a row passed over gives in the report; empty for an edge.
constexpr std::string_view passedOverReason(GraphRow row) noexcept {
  switch (row) {
    case GraphRow::BadWeight: return "weight not a number";
    case GraphRow::MissingSource: return "no such source node";
    case GraphRow::MissingTarget: return "no such target node";
    case GraphRow::EmptySource: return "empty source";
    case GraphRow::EmptyTarget: return "empty target";
    case GraphRow::Edge: break;
  }
  return {};
}

// Counts a row read as `row`.
inline void countGraphRow(CRowPassCounts& counts, GraphRow row) noexcept {
  ++counts.rowsRead;
  switch (row) {
    case GraphRow::BadWeight: ++counts.rowsWithBadWeight; break;
    case GraphRow::MissingSource:
    case GraphRow::MissingTarget: ++counts.rowsWithMissingNode; break;
    case GraphRow::EmptySource:
    case GraphRow::EmptyTarget: ++counts.rowsWithEmptyCell; break;
    case GraphRow::Edge: ++counts.rowsUsed; break;
  }
}

// The value an edge row gives: its weight, except when pairs are counted.
inline float edgeValueOf(const CAddGraphOptions& options, float weight) noexcept {
  return options.weightColumn >= 0 && options.duplicates != DuplicatePolicy::Count ? weight : 1.0F;
}

// The log's lines for a row: `log` is anything with line(texts...).
template <typename Log>
void logCreatedNode(Log& log, std::string_view nodeType, std::string_view id) {
  log.line("Created a new ", nodeType, " node with id = ", id);
}
template <typename Log>
void logCreatedEdge(Log& log, std::string_view source, std::string_view target) {
  log.line("created edge (", source, " , ", target, ")");
}
