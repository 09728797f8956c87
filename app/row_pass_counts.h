#pragma once

#include <cstdint>

// What the last pass of Add Graph or Add Attribute did with the table's rows,
// so that a front end can account for every row.
struct CRowPassCounts {
  std::int64_t rowsRead = 0;
  std::int64_t rowsUsed = 0;             // an edge set (Add Graph) or a value given (Add Attribute)
  std::int64_t rowsWithEmptyCell = 0;    // passed over: a cell it needs is empty
  std::int64_t rowsWithMissingNode = 0;  // passed over: a node is missing and create-nodes is off
  std::int64_t rowsWithBadWeight = 0;    // passed over: the weight cell is not a number (Add Graph)
  std::int64_t nodesCreated = 0;
  // The pass's log could not be written. Its box is a notice: the command
  // went on and changed the network as usual.
  bool logNotWritten = false;

  // Adds the row counts of a part of the pass, such as a piece of the table
  // read on a thread; whether the log was written is the whole pass's.
  CRowPassCounts& operator+=(const CRowPassCounts& part) noexcept {
    rowsRead += part.rowsRead;
    rowsUsed += part.rowsUsed;
    rowsWithEmptyCell += part.rowsWithEmptyCell;
    rowsWithMissingNode += part.rowsWithMissingNode;
    rowsWithBadWeight += part.rowsWithBadWeight;
    nodesCreated += part.nodesCreated;
    return *this;
  }
};
