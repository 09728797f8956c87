#include "formats/matrix_parser.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/tokenizer.h"
#include "formats/quoted_label.h"

namespace {

// Output is gathered into blocks of about this size before it reaches the stream.
constexpr std::size_t kOutputBlock = 1 << 16;

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether `field` reads completely as a decimal number: the grammar of
// textToReal, with nothing left over.
bool isNumeric(std::string_view field) noexcept {
  std::size_t i = 0;
  while (i < field.size() && isSpace(field[i])) ++i;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  const bool startsNumber =
      i < field.size() && (isDigit(field[i]) || (field[i] == '.' && i + 1 < field.size() && isDigit(field[i + 1])));
  if (!startsNumber) return false;
  double value = 0.0;
  const char* end = field.data() + field.size();
  // A number too large or too small for a double still reads completely.
  return std::from_chars(field.data() + i, end, value, std::chars_format::general).ptr == end;
}

// The texts of recently written cell values. Matrices repeat few weights
// (0/1 ties, small counts, ranks), and formatting a real costs far more than
// looking it up; every miss is formatted by appendRealText.
class CRealTextCache {
public:
  void append(std::string& out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    Slot& slot = slots_[(bits * 2654435761u) >> (32 - kSlotBits)];
    if (!slot.used || slot.bits != bits) {
      std::string text;
      appendRealText(text, value);
      if (text.size() > sizeof slot.text) {
        out += text;
        return;
      }
      slot.bits = bits;
      slot.used = true;
      slot.length = static_cast<std::uint8_t>(text.size());
      std::memcpy(slot.text, text.data(), text.size());
    }
    out.append(slot.text, slot.length);
  }

private:
  static constexpr int kSlotBits = 10;
  struct Slot {
    std::uint32_t bits = 0;
    bool used = false;
    std::uint8_t length = 0;
    char text[18] = {};
  };
  std::array<Slot, std::size_t{1} << kSlotBits> slots_{};
};

struct CCell {
  std::int64_t column;
  float value;
};

// Reads the cells of the current line from `first` on, which the tokenizer
// has just returned; keeps those that differ from `zero`. Returns the line's
// cell count: the column of its last field plus one.
std::int64_t readCells(CTokenizer& tokenizer, std::string_view first, float zero, std::vector<CCell>& cells) {
  cells.clear();
  std::int64_t column = tokenizer.skippedDelimiters();
  for (std::optional<std::string_view> field = first;;) {
    // One digit is what most cells of a network matrix are; it needs no parser.
    const float value = field->size() == 1 && isDigit(field->front()) ? static_cast<float>(field->front() - '0')
                                                                      : toFiniteFloat(textToReal(*field));
    if (value != zero) cells.push_back({column, value});
    field = tokenizer.nextToken();
    if (!field) return column + 1;
    column += 1 + tokenizer.skippedDelimiters();
  }
}

[[noreturn]] void raiseColumnLabelCount() { throw nsp_exception("Incorrect number of column labels."); }
[[noreturn]] void raiseRowLabelCount() { throw nsp_exception("Incorrect number of row labels."); }

[[noreturn]] void raiseInconsistentColumns(std::int64_t row, std::int64_t cellCount, std::int64_t columnCount) {
  throw nsp_exception("Parsed an inconsistent number of columns: row " + intToText(row) + " has " +
                      intToText(cellCount) + " columns rather than " + intToText(columnCount));
}

template <typename G>
void appendRow(G& graph, const std::vector<CCell>& cells) {
  const std::int32_t row = graph.rowCount();
  graph.addRows(1);
  for (const CCell& cell : cells) {
    graph.setEdge(row, static_cast<std::int32_t>(cell.column), typename G::Edge(cell.value));
  }
}

}  // namespace

template <typename G>
void CGraphParserT<G>::readGraph(CTokenizer& tokenizer, G& graph) {
  rowLabels.clear();
  columnLabels.clear();
  tokenizer.readAsTable(TextEncoding::Bytes);
  tokenizer.setDelimiters(std::string_view(&delimiter, 1));
  graph.resize(0, 0);

  const float zero = defaultEdge.value;
  std::vector<CCell> cells;
  std::optional<std::string_view> first = tokenizer.firstToken();
  if (!first) return;  // no field at all: an empty matrix

  const bool corner = tokenizer.skippedDelimiters() == 0 && *first == kMatrixLabelsCorner;
  bool marked = false;
  if (isNumeric(*first)) {
    graph.resize(0, static_cast<std::int32_t>(readCells(tokenizer, *first, zero, cells)));
    appendRow(graph, cells);
  } else {
    std::string label(*first);
    std::optional<std::string_view> second = tokenizer.nextToken();
    // The corner alone on its line is a label like any other: no matrix
    // written with labels has no columns.
    marked = corner && second;
    if (marked) {
      for (; second; second = tokenizer.nextToken()) columnLabels.emplace_back(*second);
      graph.resize(0, static_cast<std::int32_t>(columnLabels.size()));
    } else if (second && isNumeric(*second)) {
      rowLabels.push_back(std::move(label));
      graph.resize(0, static_cast<std::int32_t>(readCells(tokenizer, *second, zero, cells)));
      appendRow(graph, cells);
    } else {
      columnLabels.push_back(std::move(label));
      for (; second; second = tokenizer.nextToken()) columnLabels.emplace_back(*second);
      graph.resize(0, static_cast<std::int32_t>(columnLabels.size()));
    }
  }

  const std::int64_t columnCount = graph.columnCount();
  while ((first = tokenizer.firstToken())) {
    std::optional<std::string_view> cell = first;
    if (marked || !isNumeric(*first)) {
      rowLabels.emplace_back(*first);
      cell = tokenizer.nextToken();
    }
    cells.clear();
    const std::int64_t cellCount = cell ? readCells(tokenizer, *cell, zero, cells) : 0;
    // Longer rows pass while their extra cells are all zero.
    if (!cells.empty() && cells.back().column >= columnCount) {
      raiseInconsistentColumns(graph.rowCount(), cellCount, columnCount);
    }
    appendRow(graph, cells);
  }

  if (!columnLabels.empty() && static_cast<std::int64_t>(columnLabels.size()) != columnCount) raiseColumnLabelCount();
  if (!rowLabels.empty() && static_cast<std::int64_t>(rowLabels.size()) != graph.rowCount()) raiseRowLabelCount();
}

template <typename G>
void CGraphParserT<G>::writeGraph(std::ostream& out, const G& graph) const {
  const std::int32_t columnCount = graph.columnCount();
  const std::int32_t rowCount = graph.rowCount();
  if (!columnLabels.empty() && static_cast<std::int64_t>(columnLabels.size()) != columnCount) raiseColumnLabelCount();
  if (!rowLabels.empty() && static_cast<std::int64_t>(rowLabels.size()) != rowCount) raiseRowLabelCount();

  std::string block;
  block.reserve(kOutputBlock + 4096);
  const auto texts = std::make_unique<CRealTextCache>();
  const auto spill = [&] {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    block.clear();
  };

  // A run of empty cells is a slice of this: every cell with its delimiter before it.
  std::string zeroText;
  appendRealText(zeroText, defaultEdge.value);
  const std::size_t zeroWidth = 1 + zeroText.size();
  std::string zeroRun;
  zeroRun.reserve(zeroWidth * static_cast<std::size_t>(columnCount));
  for (std::int32_t j = 0; j < columnCount; ++j) (zeroRun += delimiter) += zeroText;

  const std::string_view delimiters(&delimiter, 1);
  const bool labelled = !rowLabels.empty() || !columnLabels.empty();
  // A list left empty beside the other is numbered, as the reader numbers
  // nodes without labels.
  const auto appendLabel = [&](const std::vector<std::string>& labels, std::int32_t k) {
    if (labels.empty()) {
      block += intToText(std::int64_t{k} + 1);
    } else {
      appendQuotedLabel(block, labels[static_cast<std::size_t>(k)], delimiters);
    }
  };
  if (labelled) {
    block += kMatrixLabelsCorner;
    for (std::int32_t j = 0; j < columnCount; ++j) {
      block += delimiter;
      appendLabel(columnLabels, j);
    }
    block += lineEnd_;
  }

  for (std::int32_t i = 0; i < rowCount; ++i) {
    if (labelled) appendLabel(rowLabels, i);
    // The first cell of an unlabelled row goes without its delimiter.
    const auto appendZeros = [&](std::int32_t from, std::int32_t to) {
      if (from >= to) return;
      std::size_t begin = zeroWidth * static_cast<std::size_t>(from);
      const std::size_t end = zeroWidth * static_cast<std::size_t>(to);
      if (from == 0 && !labelled) ++begin;
      block.append(zeroRun, begin, end - begin);
    };
    std::int32_t next = 0;
    for (const auto& entry : graph.row(i)) {
      if (entry.column < next || entry.column >= columnCount) continue;
      appendZeros(next, entry.column);
      if (entry.column > 0 || labelled) block += delimiter;
      texts->append(block, entry.value);
      next = entry.column + 1;
    }
    appendZeros(next, columnCount);
    block += lineEnd_;
    if (block.size() >= kOutputBlock) spill();
  }
  spill();
  out.flush();
}

template class CGraphParserT<CGraph>;
