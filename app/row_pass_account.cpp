/*
 * Builds the account by appending its parts in a fixed order, with the passed-over total summed
 * here from the three reason counts.
 */
#include "app/row_pass_account.h"

#include "base/text.h"

std::string rowPassAccount(std::string_view label, RowPassKind kind, const CRowPassCounts& counts,
                           std::string_view passedOverPath) {
  const std::int64_t passedOver = counts.rowsWithEmptyCell + counts.rowsWithMissingNode + counts.rowsWithBadWeight;
  std::string text = std::string(label) + ": " + countText(counts.rowsRead, "row") + " read, " +
                     countText(counts.rowsUsed, kind == RowPassKind::AddGraph ? "edge" : "value") + " set, ";
  if (passedOver == 0) {
    text += "none passed over";
  } else {
    std::string reasons;
    // Skips a zero count and puts a comma before each reason after the first: 1 empty cell and 2
    // bad weights give "3 passed over (1 with an empty cell, 2 with a weight that is not a
    // number)".
    const auto reason = [&](std::int64_t count, std::string_view what) {
      if (count > 0) (reasons += reasons.empty() ? "" : ", ") += intToText(count) + std::string(what);
    };
    reason(counts.rowsWithEmptyCell, " with an empty cell");
    reason(counts.rowsWithMissingNode, " naming a node that is missing while create-nodes is off");
    reason(counts.rowsWithBadWeight, " with a weight that is not a number");
    text += intToText(passedOver) + " passed over (" + reasons + ")";
  }
  text += ", " + countText(counts.nodesCreated, "node") + " created";
  if (passedOver > 0 && !passedOverPath.empty()) {
    text += "; the rows passed over are listed in " + std::string(passedOverPath);
  }
  return text;
}
