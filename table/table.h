#pragma once

#include <string>
#include <string_view>
#include <vector>

class CTokenizer;

// The current table: a comma-separated file whose first line names the
// columns. Rows are never held; each command streams the file again with a
// row pass:
//
//   CTokenizer tokenizer(path);
//   CTable::beginRowPass(tokenizer);
//   while (CTable::readRowCells(tokenizer, source, target, sourceCell, targetCell)) ...
//
// Cells and column names are trimmed of blanks, carriage returns and line
// feeds (tabs stay) and lower-cased. Column i of a row is the field whose
// field number is i. Quoted fields follow spreadsheet quoting: a doubled
// quote inside them stands for one.
class CTable {
public:
  static constexpr std::string_view kTrimSet = " \r\n";

  // Replaces columnNames with those of the header line of the file at `path`.
  // The list is emptied first; on failure it keeps the names read so far.
  void loadColumnNames();

  // Passes over the header line and switches the tokenizer to the table's
  // quoting and comma delimiters.
  static void beginRowPass(CTokenizer& tokenizer);

  // Reads the next row: `first` and `second` receive the cells at those column
  // positions (empty when the row has no such field; -1 matches none). False
  // at the end of the file.
  static bool readRowCells(CTokenizer& tokenizer, int firstColumn, int secondColumn, std::string& first,
                           std::string& second);

  // Sets `cell` to `token` trimmed and lower-cased, reusing its storage.
  static void assignCell(std::string& cell, std::string_view token);

  std::string path;
  std::vector<std::string> columnNames;
};
