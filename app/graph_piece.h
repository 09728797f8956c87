#pragma once

// A piece of a table as Add Graph reads it: its rows as read, their cells
// as looked up, and what the rows make, to be handed on in table order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/graph_row_rule.h"
#include "app/row_pass_counts.h"
#include "model/node_id_key.h"
#include "table/table_pieces.h"

inline constexpr std::uint32_t kFirstInPiece = 0xFFFFFFFF;

struct CGraphPiece : CTablePieces::CPiece {
  // As read: each row's two cells, one after the other, trimmed and lower-cased.
  std::string cells;
  std::vector<std::size_t> cellEnds;
  std::vector<std::uint64_t> rowEnds;  // the table's bytes read after each row
  std::vector<float> values;           // each row's weight, with a weight column
  // With a report: each row's line as its reader numbers them, and its text.
  std::vector<std::int64_t> lines;
  std::string texts;
  std::vector<std::size_t> textEnds;
  // As looked up: each cell's node, or what else it found; the cells not
  // found, and of those the ones whose node was made.
  std::vector<std::int32_t> nodes;
  std::vector<std::uint32_t> notFound;
  std::vector<CNodeIdKey> notFoundKeys;  // beside notFound
  // The places in notFound of the cells of each shard of their ids, in
  // table order; shard k's from shardStarts[k] on (CNewNodeMaker).
  std::vector<std::uint32_t> byShard;
  std::vector<std::uint32_t> shardStarts;
  // For each cell not found, the place in notFound of the piece's first
  // cell of its id, or kFirstInPiece; and the table that found them.
  std::vector<std::uint32_t> firstInPiece;
  std::vector<std::uint32_t> firstsTable;
  std::vector<std::uint32_t> made;
  // As set: what is handed on.
  std::unique_ptr<char[]> log;
  std::size_t logCapacity = 0;
  std::size_t logSize = 0;
  std::vector<std::uint64_t> edgeCells;                        // row << 32 | column
  std::vector<float> edgeValues;                               // for valued edges
  std::vector<std::pair<std::uint32_t, GraphRow>> passedOver;  // with a report
  CRowPassCounts counts;
  // Read into.
  std::string source;
  std::string target;
  std::string weight;
  std::string text;

  std::size_t rowCount() const noexcept { return rowEnds.size(); }
  std::string_view cell(std::size_t i) const noexcept {
    const std::size_t from = i == 0 ? 0 : cellEnds[i - 1];
    return std::string_view(cells).substr(from, cellEnds[i] - from);
  }
  std::string_view textOf(std::size_t row) const noexcept {
    const std::size_t from = row == 0 ? 0 : textEnds[row - 1];
    return std::string_view(texts).substr(from, textEnds[row] - from);
  }

  // Takes the buffers of `spare`, a piece handed on, and leaves it this
  // one's: memory written afresh costs the kernel a page each, and all
  // threads at once wait for one another there.
  void swapBuffers(CGraphPiece& spare) noexcept {
    std::swap(cells, spare.cells);
    std::swap(cellEnds, spare.cellEnds);
    std::swap(rowEnds, spare.rowEnds);
    std::swap(values, spare.values);
    std::swap(lines, spare.lines);
    std::swap(texts, spare.texts);
    std::swap(textEnds, spare.textEnds);
    std::swap(nodes, spare.nodes);
    std::swap(notFound, spare.notFound);
    std::swap(notFoundKeys, spare.notFoundKeys);
    std::swap(byShard, spare.byShard);
    std::swap(shardStarts, spare.shardStarts);
    std::swap(firstInPiece, spare.firstInPiece);
    std::swap(firstsTable, spare.firstsTable);
    std::swap(made, spare.made);
    std::swap(log, spare.log);
    std::swap(logCapacity, spare.logCapacity);
    std::swap(edgeCells, spare.edgeCells);
    std::swap(edgeValues, spare.edgeValues);
    std::swap(passedOver, spare.passedOver);
  }
  // Empties the piece for rows read afresh, keeping its buffers.
  void clearRows() noexcept {
    cells.clear();
    cellEnds.clear();
    rowEnds.clear();
    values.clear();
    lines.clear();
    texts.clear();
    textEnds.clear();
    nodes.clear();
    notFound.clear();
    notFoundKeys.clear();
    byShard.clear();
    shardStarts.clear();
    firstInPiece.clear();
    made.clear();
    logSize = 0;
    edgeCells.clear();
    edgeValues.clear();
    passedOver.clear();
    counts = {};
  }
};
