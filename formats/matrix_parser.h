#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/graph.h"

class CTokenizer;

// The corner cell of a matrix written with labels: the first line is then
// the column labels and every line after it starts with its row label,
// whatever the labels look like (node ids 101, 205 and 317 are labels there,
// not cells). Spreadsheets and pandas read it as the name of the row labels.
inline constexpr std::string_view kMatrixLabelsCorner = "labels";

// Reads and writes a graph as a plain matrix: one matrix row per line, cells
// separated by exactly one `delimiter`, optionally a first line of column
// labels and a first field of row labels. CGraphParserRaw and
// CGraphParserCSV fix the delimiter.
//
// Reading, field by field (fields numbered as the tokenizer counts skipped
// delimiters, so a run of k + 1 delimiters stands for k empty cells), by the
// tokenizer's table rules without conversion (a field in double quotes may
// hold the delimiter, doubled quotes and line breaks):
// - a first line whose first field is kMatrixLabelsCorner, followed by more
//   fields, is the column-label line, and the first field of every line
//   after it is its row label;
// - otherwise a field is numeric when it reads completely as a decimal
//   number (leading white space allowed); a cell reads leniently, its longest
//   leading number or 0;
// - the first line is the column-label line when its first field is not
//   numeric and its second is missing or not numeric; otherwise it is the
//   first data row and its cell count sets the column count;
// - a data line whose first field is not numeric starts with its row label;
// - cells equal to `defaultEdge`'s value, and empty cells, store nothing.
template <typename G>
class CGraphParserT {
public:
  using Edge = typename G::Edge;

  explicit CGraphParserT(char separator) : delimiter(separator) {}
  virtual ~CGraphParserT() = default;

  // Replaces the matrix of `graph` with the one read through `tokenizer`, a
  // fresh one (its delimiters become `delimiter`), and fills the label lists; the
  // graph's descriptor, properties, measures and direction stay. A file
  // without any field gives 0 rows by 0 columns. Raises
  // "Parsed an inconsistent number of columns: row R has N columns rather than C"
  // for a row with a non-zero cell at or beyond the column count, then
  // "Incorrect number of column labels." / "Incorrect number of row labels."
  // when labels were read but their count differs; the rows read so far stay
  // in `graph`.
  void readGraph(CTokenizer& tokenizer, G& graph);

  // Writes every cell of `graph` (zeros included); when either list holds
  // labels, first a line of kMatrixLabelsCorner and the column labels and
  // before each row's cells its label, a list left empty numbered 1..n.
  // Labels are quoted where the reader needs it (quoted_label.h). Lines end
  // with the line end (CR LF unless set). Raises the label-count messages
  // above, before writing anything, when a list is neither empty nor of the
  // graph's size.
  void writeGraph(std::ostream& out, const G& graph) const;

  // Files take CR LF; printing to a terminal takes a plain line feed.
  void setLineEnd(std::string_view lineEnd) { lineEnd_ = lineEnd; }

  std::vector<std::string> rowLabels;
  std::vector<std::string> columnLabels;
  Edge defaultEdge;
  char delimiter;

private:
  std::string lineEnd_ = "\r\n";
};

// Blank-separated matrices.
template <typename G>
class CGraphParserRaw : public CGraphParserT<G> {
public:
  CGraphParserRaw() : CGraphParserT<G>(' ') {}
};

// Comma-separated matrices.
template <typename G>
class CGraphParserCSV : public CGraphParserT<G> {
public:
  CGraphParserCSV() : CGraphParserT<G>(',') {}
};

extern template class CGraphParserT<CGraph>;
