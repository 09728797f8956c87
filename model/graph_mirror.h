#pragma once

// The mirror images of an undirected graph within one node set.
//
// Such a graph holds each pair both ways, (a, b) and (b, a), with one value.
// A file holds the pair once, from the lower node index to the higher (its
// reader sets it both ways again), and an account counts it once. An entry
// below the diagonal is a mirror image only when the entry across the
// diagonal holds the very same value, bit for bit: so a NaN mirrors a NaN of
// its bits, and -0 is no mirror of 0, which would read back as another value.
// An entry whose mirror is missing or differs is written and counted as it
// stands, so nothing the graph holds is lost. Every writer and every count
// goes through these, so that they all leave out the same entries.

#include <cstdint>
#include <cstring>

// Whether `graph` holds its pairs both ways: undirected, within one node set.
// (An undirected graph between two node sets has no mirror images.)
template <typename G>
bool mirrorsEdges(const G& graph) {
  return graph.undirected() && graph.descriptor.isOneMode();
}

// Whether the entry of `graph` at (row, column), of `value`, is the mirror
// image of the one at (column, row): left out of files and counts.
template <typename G>
bool isMirrorEntry(const G& graph, std::int32_t row, std::int32_t column, typename G::Value value) {
  if (column >= row || column >= graph.rowCount() || !mirrorsEdges(graph)) return false;
  const auto* mirror = graph.findEdge(column, row);
  return mirror != nullptr && std::memcmp(&mirror->value, &value, sizeof value) == 0;
}

// The edges of `graph` as its files hold them and accounts name them: every
// stored entry but the mirror images.
template <typename G>
std::int64_t distinctEdgeCount(const G& graph) {
  if (!mirrorsEdges(graph)) return graph.edgeCount();
  std::int64_t count = 0;
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    for (const auto& entry : graph.row(row)) count += isMirrorEntry(graph, row, entry.column, entry.value) ? 0 : 1;
  }
  return count;
}
