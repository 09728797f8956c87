// The DL reader after "data:": one graph per matrix, in each of the eight
// data formats.

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/tokenizer.h"
#include "formats/dl_label_index.h"
#include "formats/dl_reader.h"

namespace {

using CEdge = CAttributeEdge<float>;
using CRow = SparseMatrixT<CEdge>::Row;
using CEntry = SparseMatrixT<CEdge>::Entry;

// The list formats name their cells in any order: the cells wait in a batch
// and go into the graph together, row by row (SparseMatrixT::setEdges),
// rather than one cache miss or two apiece. A change of weight, a full batch,
// the end of the matrix or a failure hands them on, in their order, so the
// graph ends as it would with each cell set in turn.
class CCellBatch {
public:
  explicit CCellBatch(CGraph& graph) : graph_(graph) {}
  ~CCellBatch() {
    try {
      flush();
    } catch (...) {
      // Already failing: the first failure is the one to report.
    }
  }
  CCellBatch(const CCellBatch&) = delete;
  CCellBatch& operator=(const CCellBatch&) = delete;

  // A cell inside the graph, as setCell has checked.
  void add(std::int64_t row, std::int64_t column, float value) {
    if (!cells_.empty() && std::memcmp(&value, &value_, sizeof value) != 0) flush();
    value_ = value;
    cells_.push_back(static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint64_t>(column));
    if (cells_.size() == kCapacity) flush();
  }
  void flush() { graph_.setEdges(cells_, CEdge(value_)); }

private:
  static constexpr std::size_t kCapacity = std::size_t{1} << 22;
  CGraph& graph_;
  CLargeArray<std::uint64_t> cells_;
  float value_ = 0;
};

bool startsWith(std::string_view token, char letter) noexcept { return !token.empty() && token.front() == letter; }

// The numbers of the nodes that node and edge lists name: the token's integer,
// or with embedded labels the label's number, a new label taking the next
// number of its list. One-mode lists number rows and columns alike.
class CNodeNumbers {
public:
  CNodeNumbers(DlHeader& header, bool oneMode) : header_(header), oneMode_(oneMode), rows_(header.rowLabels) {
    if (!oneMode) columns_.emplace(header.columnLabels);
  }

  std::int64_t row(std::string_view token) {
    if (!header_.rowLabelsEmbedded) return CDlReader::integerOf(token);
    return byLabel(token, rows_, header_.rowLabels);
  }
  std::int64_t column(std::string_view token) {
    if (!header_.columnLabelsEmbedded) return CDlReader::integerOf(token);
    return oneMode_ ? byLabel(token, rows_, header_.rowLabels) : byLabel(token, *columns_, header_.columnLabels);
  }

private:
  std::int64_t byLabel(std::string_view token, CDlLabelIndex& index, std::vector<std::string>& labels) {
    if (const std::int64_t number = index.find(token)) return number;
    labels.emplace_back(token);
    const auto number = static_cast<std::int64_t>(labels.size());
    if (oneMode_) header_.columnLabels.emplace_back(token);
    index.add(number);
    return number;
  }

  DlHeader& header_;
  const bool oneMode_;
  CDlLabelIndex rows_;                    // over the row labels
  std::optional<CDlLabelIndex> columns_;  // over the column labels, two-mode only
};

std::string dimensionsText(const DlHeader& header) {
  return "NR = " + intToText(header.rowCount) + ", NC = " + intToText(header.columnCount);
}

}  // namespace

std::int64_t CDlReader::CBlockSpan::size() const noexcept {
  if (isRange) return last >= first ? last - first + 1 : 0;
  return static_cast<std::int64_t>(list.size());
}

std::int64_t CDlReader::CBlockSpan::leadingWithin(std::int64_t limit) const noexcept {
  if (isRange) {
    if (last < first || first < 1 || first > limit) return 0;
    return std::min(last, limit) - first + 1;
  }
  std::int64_t count = 0;
  while (count < size() && list[static_cast<std::size_t>(count)] >= 1 &&
         list[static_cast<std::size_t>(count)] <= limit) {
    ++count;
  }
  return count;
}

std::string_view CDlReader::required() {
  const std::optional<std::string_view> token = next();
  if (!token) throw nsp_exception("Unexpected end of the file in the DL data section.");
  return *token;
}

float CDlReader::readValue() {
  const std::optional<std::string_view> token = next();
  const float value = token ? wholeNumber(*token) : std::numeric_limits<float>::quiet_NaN();
  if (std::isnan(value)) throw nsp_exception("Encountered an unexpected non-numeric value.");
  return value;
}

void CDlReader::checkDimensions() const {
  if (header_.rowCount == 0 || header_.columnCount == 0) throw nsp_exception("Rows or columns not specified");
  if (header_.rowCount < 0 || header_.columnCount < 0) {
    throw nsp_exception("Negative number of rows or columns: " + dimensionsText(header_));
  }
  // Rows cost memory whether they hold edges or not; columns cost nothing.
  const std::int64_t matrices =
      header_.format == DlFormat::BLOCKMATRIX ? 1 : std::max<std::int64_t>(header_.matrixCount, 0);
  const std::int64_t perGraph = static_cast<std::int64_t>(sizeof(CGraph)) +
                                std::int64_t{header_.rowCount} * static_cast<std::int64_t>(sizeof(CRow));
  if (matrices > 0 && perGraph > kMemoryBudget / matrices) {
    throw nsp_exception("Matrices too large to read: NM = " + intToText(header_.matrixCount) + ", " +
                        dimensionsText(header_));
  }
}

void CDlReader::hold(std::int64_t bytes, const CGraph& graph) {
  const auto fileBytes = static_cast<std::int64_t>(std::min<std::uint64_t>(tokenizer_.bytesConsumed(), kMemoryBudget));
  const std::int64_t allowed = std::max(kMemoryBudget, kBytesPerFileByte * fileBytes);
  if (bytes > allowed - held_) {
    throw nsp_exception("The DL file sets up more than its size allows: graph " + graph.descriptor.fullText() +
                        " would take the graphs past " + intToText(allowed) + " bytes at byte " +
                        intToText(static_cast<std::int64_t>(tokenizer_.bytesConsumed())) + " of the file.");
  }
  held_ += bytes;
}

CGraph& CDlReader::setUpGraph(std::int32_t matrix) {
  CGraph& graph = graphs_.emplace_back();
  graph.resize(header_.rowCount, header_.columnCount);
  CGraphDescriptor descriptor(header_.rowType, header_.columnType, std::string());
  if (static_cast<std::size_t>(matrix) < header_.matrixLabels.size()) {
    descriptor.id = header_.matrixLabels[static_cast<std::size_t>(matrix)];
  }
  if (descriptor.source.type.empty()) descriptor.source.type = defaultDescriptor_.source.type;
  if (descriptor.target.type.empty()) descriptor.target.type = defaultDescriptor_.target.type;
  if (descriptor.id.empty()) descriptor.id = defaultDescriptor_.id;
  graph.descriptor = std::move(descriptor);
  // The graph twice (the list of graphs grows by doubling), its texts and
  // its rows.
  hold(2 * static_cast<std::int64_t>(sizeof(CGraph)) + static_cast<std::int64_t>(graph.descriptor.fullText().size()) +
           std::int64_t{header_.rowCount} * static_cast<std::int64_t>(sizeof(CRow)),
       graph);
  return graph;
}

void CDlReader::checkCell(const CGraph& graph, std::int64_t row, std::int64_t column) const {
  if (row < 0 || row >= header_.rowCount || column < 0 || column >= header_.columnCount) {
    throw nsp_exception("Parse error: edge (" + intToText(row + 1) + "," + intToText(column + 1) + ") of graph " +
                        graph.descriptor.fullText() + " is out of range.");
  }
}

void CDlReader::setCell(CGraph& graph, std::int64_t row, std::int64_t column, float value) {
  checkCell(graph, row, column);
  graph.setEdge(static_cast<std::int32_t>(row), static_cast<std::int32_t>(column), CEdge(value));
}

void CDlReader::readData() {
  checkDimensions();
  switch (header_.format) {
    case DlFormat::FULLMATRIX: readFullMatrix(); return;
    case DlFormat::BLOCKMATRIX: readBlockMatrix(); return;
    case DlFormat::LOWERHALF: readHalfMatrix(true); return;
    case DlFormat::UPPERHALF: readHalfMatrix(false); return;
    case DlFormat::NODELIST1: readNodeLists(true); return;
    case DlFormat::NODELIST2: readNodeLists(false); return;
    case DlFormat::EDGELIST1: readEdgeLists(true); return;
    case DlFormat::EDGELIST2: readEdgeLists(false); return;
  }
  assert(false && "the header reader sets only the eight formats");
}

void CDlReader::readFullMatrix() {
  const std::int32_t rows = header_.rowCount;
  const std::int32_t columns = header_.columnCount;
  for (std::int32_t k = 0; k < header_.matrixCount; ++k) {
    CGraph& graph = setUpGraph(k);
    // Only the first matrix carries row labels; later ones repeat the column
    // labels, which are read past.
    if (header_.columnLabelsEmbedded) {
      for (std::int32_t j = 0; j < columns; ++j) {
        const std::string_view label = readLabelView();
        if (k == 0) header_.columnLabels.emplace_back(label);
      }
    }
    for (std::int32_t i = 0; i < rows; ++i) {
      if (header_.rowLabelsEmbedded && k == 0) header_.rowLabels.push_back(readLabel());
      for (std::int32_t j = 0; j < columns; ++j) {
        if (i == j && header_.diagonalAbsent) continue;
        const float value = readValue();
        if (value != 0) setCell(graph, i, j, value);
      }
    }
  }
}

void CDlReader::readHalfMatrix(bool lower) {
  const std::int32_t rows = header_.rowCount;
  const std::int32_t columns = header_.columnCount;
  for (std::int32_t k = 0; k < header_.matrixCount; ++k) {
    CGraph& graph = setUpGraph(k);
    if (header_.columnLabelsEmbedded) readLabels(columns, header_.columnLabels);
    for (std::int32_t i = 0; i < rows; ++i) {
      if (header_.rowLabelsEmbedded) header_.rowLabels.push_back(readLabel());
      // The lower half holds columns 0..i of row i, the upper half i..NC-1.
      const std::int32_t from = lower ? 0 : i;
      const std::int32_t to = lower ? i : columns - 1;
      for (std::int32_t j = from; j <= to; ++j) {
        if (i == j && header_.diagonalAbsent) continue;
        const float value = readValue();
        if (value == 0) continue;
        setCell(graph, i, j, value);
        setCell(graph, j, i, value);
      }
    }
  }
}

void CDlReader::readBlockMatrix() {
  CGraph& graph = setUpGraph(0);
  for (std::optional<std::string_view> token = next(); token && *token != dl::kMatrixEnd; token = next()) {
    if (startsWith(*token, dl::kBlockRowsLetter)) {
      readBlockStatement(graph);
    } else if (startsWith(*token, dl::kBlockDiagonalLetter)) {
      readDiagonalStatement(graph);
    }
  }
}

void CDlReader::readBlockRows(CBlockSpan& rows) {
  rows.list.clear();
  std::string_view token = required();
  if (equalsNoCase(token, dl::kAll)) {
    rows.isRange = true;
    rows.first = 1;
    rows.last = header_.rowCount;
    required();  // the word naming the columns
    return;
  }
  const std::int64_t first = integerOf(token);
  token = required();
  if (equalsNoCase(token, dl::kTo)) {
    rows.isRange = true;
    rows.first = first;
    rows.last = integerOf(required());
    required();  // the word naming the columns
    return;
  }
  rows.isRange = false;
  rows.list.push_back(first);
  for (; !startsWith(token, dl::kBlockColumnsLetter); token = required()) rows.list.push_back(integerOf(token));
}

void CDlReader::readBlockColumns(CBlockSpan& columns) {
  columns.list.clear();
  std::string_view token = required();
  if (equalsNoCase(token, dl::kAll)) {
    columns.isRange = true;
    columns.first = 1;
    columns.last = header_.columnCount;
    required();  // the word before the value
    return;
  }
  const std::int64_t first = integerOf(token);
  token = required();
  if (equalsNoCase(token, dl::kTo)) {
    columns.isRange = true;
    columns.first = first;
    columns.last = integerOf(required());
    required();  // the word before the value
    return;
  }
  columns.isRange = false;
  columns.list.push_back(first);
  for (; !equalsNoCase(token, dl::kValue); token = required()) columns.list.push_back(integerOf(token));
}

void CDlReader::readBlockStatement(CGraph& graph) {
  CBlockSpan rows;
  CBlockSpan columns;
  readBlockRows(rows);
  readBlockColumns(columns);
  const float value = readValue();
  if (value == 0) return;

  // The cells stored before the range rule stops the statement: all of them,
  // or every column of the rows before the first row out of range, or, when
  // a column is out of range, that row's columns before it.
  const std::int64_t goodRows = rows.leadingWithin(header_.rowCount);
  const std::int64_t goodColumns = columns.leadingWithin(header_.columnCount);
  const std::int64_t rowsFilled = goodColumns < columns.size() ? (goodRows > 0 ? 1 : 0) : goodRows;
  constexpr std::int64_t kMaxCells = kMemoryBudget / static_cast<std::int64_t>(sizeof(CEntry));
  if (rowsFilled > 0 && goodColumns > kMaxCells / rowsFilled) {
    throw nsp_exception("Block statement sets too many cells for graph " + graph.descriptor.fullText() + ".");
  }
  hold(rowsFilled * goodColumns * static_cast<std::int64_t>(sizeof(CEntry)), graph);
  rows.forEach([&](std::int64_t r) { columns.forEach([&](std::int64_t c) { setCell(graph, r - 1, c - 1, value); }); });
}

void CDlReader::readDiagonalStatement(CGraph& graph) {
  const std::int64_t offset = integerOf(required());
  required();  // the word before the value
  const float value = readValue();
  if (value == 0) return;
  std::int64_t row = offset >= 0 ? 0 : -offset;
  std::int64_t column = offset >= 0 ? offset : 0;
  const std::int64_t cells = std::max<std::int64_t>(
      0, std::min(std::int64_t{header_.rowCount} - row, std::int64_t{header_.columnCount} - column));
  hold(cells * static_cast<std::int64_t>(sizeof(CEntry)), graph);
  for (; row < header_.rowCount && column < header_.columnCount; ++row, ++column) setCell(graph, row, column, value);
}

void CDlReader::readNodeLists(bool oneMode) {
  CNodeNumbers numbers(header_, oneMode);
  for (std::int32_t k = 0; k < header_.matrixCount; ++k) {
    CGraph& graph = setUpGraph(k);
    CCellBatch cells(graph);
    for (std::optional<std::string_view> token = tokenizer_.firstToken(); token && *token != dl::kMatrixEnd;
         token = tokenizer_.firstToken()) {
      const bool loneEnd = *token == dl::kLoneMatrixEnd;
      std::int64_t row = loneEnd ? 0 : numbers.row(*token);
      token = tokenizer_.nextToken();
      if (loneEnd) {
        if (!token) break;
        row = numbers.row(dl::kLoneMatrixEnd);
      }
      for (; token; token = tokenizer_.nextToken()) {
        const std::int64_t column = numbers.column(*token);
        checkCell(graph, row - 1, column - 1);
        cells.add(row - 1, column - 1, 1.0f);
      }
    }
    cells.flush();
  }
}

void CDlReader::readEdgeLists(bool oneMode) {
  CNodeNumbers numbers(header_, oneMode);
  for (std::int32_t k = 0; k < header_.matrixCount; ++k) {
    CGraph& graph = setUpGraph(k);
    CCellBatch cells(graph);
    for (std::optional<std::string_view> token = tokenizer_.firstToken(); token && !isOneOf(*token, dl::kEdgeListEnds);
         token = tokenizer_.firstToken()) {
      std::int64_t source = 0;
      std::int64_t target = 0;
      if (*token == dl::kLoneMatrixEnd) {
        const std::optional<std::string_view> next = tokenizer_.nextToken();
        if (!next) break;
        source = numbers.row(dl::kLoneMatrixEnd);
        target = numbers.column(*next);
      } else {
        source = numbers.row(*token);
        // A source alone on its line takes its target from the next line.
        target = numbers.column(required());
      }
      const std::optional<std::string_view> weight = tokenizer_.nextToken();
      checkCell(graph, source - 1, target - 1);
      cells.add(source - 1, target - 1, weight ? toFiniteFloat(textToReal(*weight)) : 1.0f);
    }
    cells.flush();
  }
}
