#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_decoder.h"

class CTokenizer;

// How a table's text is read: its encoding (detected unless given) and its
// delimiter (chosen from the header line unless given).
struct CTableFormat {
  TextEncoding encoding = TextEncoding::Detect;
  char delimiter = 0;  // 0: from the header line
};

// The current table: a delimited file whose first line names the columns.
// Rows are never held; each command streams the table again with a row pass:
//
//   const std::unique_ptr<CTokenizer> rows = table.openRowPass();
//   while (CTable::readRowCells(*rows, source, target, sourceCell, targetCell)) ...
//
// The text is read by the table rules of CTokenizer::readAsTable (UTF-8 from
// the encoding, CR line ends, quoted fields over several lines). The
// delimiter is the comma unless the header line, outside quotes, holds no
// comma and holds semicolons or tabs. Cells and column names are trimmed of
// blanks, carriage returns and line feeds (tabs stay) and lower-cased.
// Column i of a row is the field whose field number is i. Quoted fields follow
// spreadsheet quoting: a doubled quote inside them stands for one.
//
// A table that is not a regular file (a pipe, "<(...)", or "-" for standard
// input) is read once, by loadColumnNames, in large blocks, and every pass
// reads that copy (a large one on the threads, cut as a file is).
class CTable {
public:
  static constexpr std::string_view kTrimSet = " \r\n";
  static constexpr std::string_view kStandardInput = "-";

  CTable() = default;
  explicit CTable(std::string tablePath, CTableFormat tableFormat = {})
      : path(std::move(tablePath)), format(tableFormat) {}

  // Replaces columnNames with those of the header line of the table at
  // `path`. The list is emptied first; on failure it keeps the names read so far.
  void loadColumnNames();

  // A tokenizer over the table's text, with the table rules and encoding;
  // "Could not open the file" when it cannot be opened.
  std::unique_ptr<CTokenizer> open() const;
  // open(), with the table's delimiter, or the one its header line shows:
  // the next line read is the header.
  std::unique_ptr<CTokenizer> openAtHeader() const;
  // open(), then beginRowPass.
  std::unique_ptr<CTokenizer> openRowPass() const;

  // Sets the table rules of `format` on a fresh tokenizer, passes over the
  // header line (the first holding a token by the default delimiters and the
  // table's) and switches to the table's delimiter.
  static void beginRowPass(CTokenizer& tokenizer, const CTableFormat& format = {});

  // Reads the next row: `first` and `second` receive the cells at those column
  // positions (empty when the row has no such field; -1 matches none). False
  // at the end of the file. tokenizer.lineNumber() then tells the table line
  // where the row begins.
  static bool readRowCells(CTokenizer& tokenizer, int firstColumn, int secondColumn, std::string& first,
                           std::string& second);

  // The same, and `third` is the cell at `thirdColumn` trimmed but in its
  // letter case, a view into the tokenizer's line: valid until the next row
  // is read. For a cell read at once, such as a number.
  static bool readRowCells(CTokenizer& tokenizer, int firstColumn, int secondColumn, int thirdColumn,
                           std::string& first, std::string& second, std::string_view& third);

  // readRowCells for up to eight columns: *cells[k] receives the cell at
  // columns[k]. `line` receives the number of the line the row starts on
  // (the header is line 1 when it is the first line). When `text` is given it
  // receives the row as read: its fields as they stand in the file, not
  // trimmed or lower-cased, joined by commas, each quoted the spreadsheet way
  // when it holds a comma, a quote or a line end (empty fields at the end of
  // the row are not kept).
  static bool readRow(CTokenizer& tokenizer, std::span<const int> columns, std::span<std::string* const> cells,
                      std::int64_t& line, std::string* text);

  // Appends `field` to `out` as one field of a comma-separated line: as it
  // stands, or in double quotes with its quotes doubled when it holds a
  // comma, a quote, a carriage return or a line feed, or starts with an
  // apostrophe.
  static void appendField(std::string& out, std::string_view field);

  // Sets `cell` to `token` trimmed and lower-cased, reusing its storage.
  static void assignCell(std::string& cell, std::string_view token);

  // Whether passes read the copy taken when the columns were loaded.
  bool readsCopy() const noexcept { return copy_ != nullptr; }
  // That copy; null when passes read the file.
  const std::shared_ptr<const std::string>& copy() const noexcept { return copy_; }

  // The bytes of the table, for progress; 0 when not known.
  std::uint64_t byteSize() const;

  std::string path;
  std::vector<std::string> columnNames;
  CTableFormat format;

private:
  std::shared_ptr<const std::string> copy_;  // a table that is not a regular file, as read
};
