/*
 * Gathers the edges of a pass until kEdgeBatch of them wait, then widens the network's graphs to
 * the two node sets and puts the batch in. Unit edges wait in cells_ and valued ones in valued_,
 * and whether combine_ holds a rule decides which of the two flush() hands on.
 */
#include "app/edge_batch.h"

#include <algorithm>

#include "base/worker_pool.h"

CEdgeBatch::~CEdgeBatch() {
  try {
    flush();
  } catch (...) {
    // Already failing: the first failure is the one to show.
  }
}

void CEdgeBatch::add(const std::uint64_t* cells, std::size_t count) {
  while (count > 0) {
    // With 10 places left and 25 cells given, 10 go in, flush() runs and 15 follow; the loop
    // counts on the flush leaving cells_ empty.
    const std::size_t taken = std::min(count, kEdgeBatch - cells_.size());
    cells_.insert(cells_.end(), cells, cells + taken);
    if (cells_.size() == kEdgeBatch) flush();
    cells += taken;
    count -= taken;
  }
}

void CEdgeBatch::add(const std::uint64_t* cells, const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    add(static_cast<std::int32_t>(cells[i] >> 32), static_cast<std::int32_t>(cells[i] & 0xFFFFFFFFu), values[i]);
  }
}

void CEdgeBatch::expect(std::uint64_t count) {
  const std::size_t held = combine_ ? valued_.size() : cells_.size();
  // Capped because a flush comes at kEdgeBatch anyway, so more room would stay unused.
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kEdgeBatch, held + count));
  if (combine_) {
    valued_.reserve(size);
  } else {
    cells_.reserve(size);
  }
}

void CEdgeBatch::flush() {
  network_.fitGraphs(sources_);
  network_.fitGraphs(targets_);
  if (!combine_) return graph_.setUnitEdges(cells_, &pool_);
  graph_.combineEdges(valued_, *combine_, mirror_ ? &settled_ : nullptr);
  if (!mirror_) return;
  // Each pair was set at (lower, higher); the other cell takes the value
  // that one was left with.
  for (std::size_t i = 0; i < settled_.size(); ++i) {
    const std::uint64_t cell = settled_.cells[i];
    const auto row = static_cast<std::int32_t>(cell >> 32);
    const auto column = static_cast<std::int32_t>(cell & 0xFFFFFFFFu);
    // A cell on the diagonal is its own mirror and already holds its value.
    if (row != column) valued_.add(column, row, settled_.values[i]);
  }
  settled_.clear();
  // The settled values already include what the graph held, so they replace; adding would count it
  // twice.
  graph_.combineEdges(valued_, EdgeCombine::Replace);
}

EdgeCombine combineFor(DuplicatePolicy policy) {
  switch (policy) {
    case DuplicatePolicy::Last: return EdgeCombine::Replace;
    case DuplicatePolicy::First: return EdgeCombine::Keep;
    // Counting is a sum too: edgeValueOf gives each row 1, so three rows of a pair make 3.
    case DuplicatePolicy::Count:
    case DuplicatePolicy::Sum: return EdgeCombine::Add;
    case DuplicatePolicy::Max: return EdgeCombine::Max;
  }
  return EdgeCombine::Replace;
}
