#pragma once

// The edges of an Add Graph pass, gathered and put into the graph together.

#include <cstdint>
#include <optional>

#include "app/add_graph_options.h"
#include "base/large_array.h"
#include "base/worker_pool.h"
#include "model/network.h"

// Edges wait in a batch and go into the graph together, row by row: one
// edge at a time into rows all over memory costs a cache miss or two each,
// more than reading and splitting its table row.
inline constexpr std::size_t kEdgeBatch = std::size_t{1} << 24;

// The batch of a row pass. flush() ends it; a pass that a failure ends still
// puts what it holds into the graph, so that the rows handled before stay
// applied (short of memory for that too). Nodes the pass creates are
// appended to their sets directly, and the network's graphs widened to them
// here, before the edges go in: once a batch, not once a node.
class CEdgeBatch {
public:
  // Unit edges replacing what is there, as the window's Add Graph sets them;
  // or, with `combine`, edges of the values given joined by it, mirrored
  // across the diagonal when `mirror`. A large batch goes in on `pool`'s
  // threads.
  CEdgeBatch(CNetwork& network, CGraph& graph, const CNodeSet& sources, const CNodeSet& targets,
             std::optional<EdgeCombine> combine, bool mirror, CWorkerPool& pool)
      : network_(network),
        graph_(graph),
        sources_(sources),
        targets_(targets),
        combine_(combine),
        mirror_(mirror),
        pool_(pool) {}
  ~CEdgeBatch();
  CEdgeBatch(const CEdgeBatch&) = delete;
  CEdgeBatch& operator=(const CEdgeBatch&) = delete;

  void add(std::int32_t row, std::int32_t column) {
    cells_.push_back(static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint32_t>(column));
    if (cells_.size() == kEdgeBatch) flush();
  }
  void add(std::int32_t row, std::int32_t column, float value) {
    valued_.add(row, column, value);
    if (valued_.size() == kEdgeBatch) flush();
  }
  // The unit edges of `count` cells, row << 32 | column.
  void add(const std::uint64_t* cells, std::size_t count);
  // The valued edges of `count` cells and their values.
  void add(const std::uint64_t* cells, const float* values, std::size_t count);
  // Sizes the batch for about `count` more edges, so that on a large table
  // it is not copied over and over as it grows.
  void expect(std::uint64_t count);
  void flush();

private:
  CNetwork& network_;
  CGraph& graph_;
  const CNodeSet& sources_;
  const CNodeSet& targets_;
  const std::optional<EdgeCombine> combine_;
  const bool mirror_;
  CWorkerPool& pool_;
  CLargeArray<std::uint64_t> cells_;
  CCellValuesT<float> valued_;
  CCellValuesT<float> settled_;
};

// How the edge a policy keeps is joined with the graph's.
EdgeCombine combineFor(DuplicatePolicy policy);
