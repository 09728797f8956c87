#include "table/table.h"

#include <array>

#include "base/text.h"
#include "table/tokenizer.h"

namespace {

constexpr std::array<bool, 256> kIsTrimmed = [] {
  std::array<bool, 256> table{};
  for (const char c : CTable::kTrimSet) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool isTrimmed(char c) noexcept { return kIsTrimmed[static_cast<unsigned char>(c)]; }

}  // namespace

// Two cells a row, a million rows a table: trimmed, then copied into the
// storage the cell already has and lower-cased on the way, a word at a time.
void CTable::assignCell(std::string& cell, std::string_view token) {
  const char* begin = token.data();
  const char* end = begin + token.size();
  while (begin < end && isTrimmed(*begin)) ++begin;
  while (end > begin && isTrimmed(end[-1])) --end;
  cell.resize(static_cast<std::size_t>(end - begin));
  copyLowered(cell.data(), begin, cell.size());
}

void CTable::loadColumnNames() {
  columnNames.clear();
  CTokenizer tokenizer(path);
  tokenizer.setDoubledQuotes(true);
  tokenizer.setDelimiters(",");
  for (auto token = tokenizer.firstToken(); token; token = tokenizer.nextToken()) {
    assignCell(columnNames.emplace_back(), *token);
  }
}

void CTable::beginRowPass(CTokenizer& tokenizer) {
  tokenizer.setDoubledQuotes(true);
  // The header is the first line holding a token by the default delimiters,
  // so a leading line of blanks is passed over, not taken as the header.
  tokenizer.firstToken();
  tokenizer.setDelimiters(",");
}

bool CTable::readRowCells(CTokenizer& tokenizer, int firstColumn, int secondColumn, std::string& first,
                          std::string& second) {
  // The cells are overwritten, not cleared first: most rows' cells are as
  // long as the last row's, and then no byte is written twice.
  bool firstFound = false;
  bool secondFound = false;
  auto token = tokenizer.firstToken();
  const bool rowRead = token.has_value();
  for (int field = 0; token; token = tokenizer.nextToken(), ++field) {
    field += tokenizer.skippedDelimiters();
    if (field == firstColumn) {
      assignCell(first, *token);
      firstFound = true;
    }
    if (field == secondColumn) {
      assignCell(second, *token);
      secondFound = true;
    }
  }
  if (!firstFound) first.clear();
  if (!secondFound) second.clear();
  return rowRead;
}
