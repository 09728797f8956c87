#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/table_cut.h"

class CTable;
class CWorkerPool;

// Builds a key column for a table whose rows lack one: a file whose first
// line is "Key" and whose following lines run parallel to the table's rows.
// Rows whose selected cells are equal get equal keys; a row whose selected
// cells are all empty gets an empty line.
enum class KeyKind {
  Numeric,     // 1, 2, 3 ... in the order distinct rows first appear
  Catenation,  // the row's values joined and cleaned into an identifier
};

// Writes the key file for `table` (read by its format), which has
// `columnCount` column names; `selection` holds the chosen column positions in ascending
// order. The file replaces `outputPath` only when every row has its key; on a
// failure (the message "Error in line N", the cause in its context) the
// earlier file stays as it was. A large table is cut as `sizes` says and its
// keys made on `pool`'s threads; the file is the same on any.
void createKeys(const std::string& outputPath, const CTable& table, int columnCount, const std::vector<int>& selection,
                KeyKind kind, CWorkerPool& pool, const CTableCut& sizes = {});

// Lower-cased, with every run of blanks, apostrophes, backquotes, hyphens,
// underscores and line feeds made one underscore, trimmed of them at both ends:
// "John Smith_O'Neil-Ltd" -> "john_smith_o_neil_ltd".
std::string catenationKey(std::string_view text);
