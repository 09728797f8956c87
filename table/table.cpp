#include "table/table.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <filesystem>
#include <istream>
#include <streambuf>

#include "base/file_system.h"
#include "base/nsp_exception.h"
#include "base/stream_budget.h"
#include "base/text.h"
#include "base/tokenizer.h"

namespace {

constexpr std::array<bool, 256> kIsTrimmed = [] {
  std::array<bool, 256> table{};
  for (const char c : CTable::kTrimSet) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool isTrimmed(char c) noexcept { return kIsTrimmed[static_cast<unsigned char>(c)]; }

std::string_view trimmedCell(std::string_view token) noexcept {
  const char* begin = token.data();
  const char* end = begin + token.size();
  while (begin < end && isTrimmed(*begin)) ++begin;
  while (end > begin && isTrimmed(end[-1])) --end;
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// The row loop of both readRowCells: `first` and `second` receive their
// cells and `onField` sees every field, inlined so the two-column pass pays
// nothing for the third.
template <typename OnField>
bool readTwoCells(CTokenizer& tokenizer, int firstColumn, int secondColumn, std::string& first, std::string& second,
                  OnField&& onField) {
  // The cells are overwritten, not cleared first: most rows' cells are as
  // long as the last row's, and then no byte is written twice.
  bool firstFound = false;
  bool secondFound = false;
  auto token = tokenizer.firstToken();
  const bool rowRead = token.has_value();
  for (int field = 0; token; token = tokenizer.nextToken(), ++field) {
    field += tokenizer.skippedDelimiters();
    if (field == firstColumn) {
      CTable::assignCell(first, *token);
      firstFound = true;
    }
    if (field == secondColumn) {
      CTable::assignCell(second, *token);
      secondFound = true;
    }
    onField(field, *token);
  }
  if (!firstFound) first.clear();
  if (!secondFound) second.clear();
  return rowRead;
}

// A stream over a table's copy, which it keeps alive.
class CCopyStream : public std::istream {
public:
  explicit CCopyStream(std::shared_ptr<const std::string> copy) : std::istream(&buffer_), buffer_(std::move(copy)) {}

private:
  class CBuffer : public std::streambuf {
  public:
    explicit CBuffer(std::shared_ptr<const std::string> copy) : copy_(std::move(copy)) {
      char* begin = const_cast<char*>(copy_->data());
      setg(begin, begin, begin + copy_->size());
    }

  private:
    std::shared_ptr<const std::string> copy_;
  };
  CBuffer buffer_;
};

// Everything the table gives, read in large blocks: a stream's character at
// a time made standard input four times slower than a file.
std::shared_ptr<const std::string> readWhole(const std::string& path) {
  auto copy = std::make_shared<std::string>();
  const bool standardInput = path == CTable::kStandardInput;
  IFileSystem& files = fileSystem();
  const int file = standardInput ? IFileSystem::kStandardInputFile : files.openForReading(path);
  bool read = false;
  try {
    read = file >= 0 &&
           readStreamWithinLimit(file, path, [&](const char* bytes, std::size_t size) { copy->append(bytes, size); });
  } catch (...) {
    if (file >= 0 && !standardInput) files.close(file);
    throw;
  }
  if (file >= 0 && !standardInput) files.close(file);
  if (!read) throw nsp_exception(std::string(kCouldNotOpenText));
  return copy;
}

// An empty header cell still stands for its column, so the columns after it
// keep theirs: it is named by its number, as a column may always be named.
std::string unnamedColumn(std::size_t index) { return "#" + intToText(static_cast<std::int64_t>(index) + 1); }

}  // namespace

// Two cells a row, a million rows a table: trimmed, then copied into the
// storage the cell already has and lower-cased on the way, a word at a time.
void CTable::assignCell(std::string& cell, std::string_view token) {
  const std::string_view kept = trimmedCell(token);
  cell.resize(kept.size());
  copyLowered(cell.data(), kept.data(), kept.size());
}

std::unique_ptr<CTokenizer> CTable::open() const {
  std::unique_ptr<CTokenizer> tokenizer = copy_ != nullptr
                                              ? std::make_unique<CTokenizer>(std::make_unique<CCopyStream>(copy_))
                                              : std::make_unique<CTokenizer>(path);
  tokenizer->readAsTable(format.encoding);
  return tokenizer;
}

std::unique_ptr<CTokenizer> CTable::openAtHeader() const {
  std::unique_ptr<CTokenizer> tokenizer = open();
  if (format.delimiter == 0) {
    tokenizer->chooseDelimiterFromHeader("");
  } else {
    tokenizer->setDelimiters(std::string(1, format.delimiter));
  }
  return tokenizer;
}

std::unique_ptr<CTokenizer> CTable::openRowPass() const {
  std::unique_ptr<CTokenizer> tokenizer = open();
  beginRowPass(*tokenizer, format);
  return tokenizer;
}

void CTable::loadColumnNames() {
  columnNames.clear();
  copy_ = nullptr;
  if (readsOnlyOnce(path)) copy_ = readWhole(path);
  const std::unique_ptr<CTokenizer> tokenizer = openAtHeader();
  for (auto token = tokenizer->firstToken(); token; token = tokenizer->nextToken()) {
    for (int skipped = tokenizer->skippedDelimiters(); skipped > 0; --skipped) {
      columnNames.push_back(unnamedColumn(columnNames.size()));
    }
    assignCell(columnNames.emplace_back(), *token);
    if (columnNames.back().empty()) columnNames.back() = unnamedColumn(columnNames.size() - 1);
  }
}

void CTable::beginRowPass(CTokenizer& tokenizer, const CTableFormat& format) {
  tokenizer.readAsTable(format.encoding);
  // The header is the first line holding a token by the default delimiters
  // (and the table's), so a leading line of blanks is passed over, not taken
  // as the header.
  if (format.delimiter == 0) {
    tokenizer.chooseDelimiterFromHeader(CTokenizer::kDefaultDelimiters);
  } else {
    tokenizer.setDelimiters(std::string(CTokenizer::kDefaultDelimiters) + format.delimiter);
  }
  tokenizer.firstToken();
  tokenizer.setDelimiters(std::string(1, format.delimiter != 0 ? format.delimiter : tokenizer.chosenDelimiter()));
}

bool CTable::readRowCells(CTokenizer& tokenizer, int firstColumn, int secondColumn, std::string& first,
                          std::string& second) {
  return readTwoCells(tokenizer, firstColumn, secondColumn, first, second, [](int, std::string_view) {});
}

std::uint64_t CTable::byteSize() const {
  if (copy_ != nullptr) return copy_->size();
  std::error_code unknown;
  const std::uintmax_t size = std::filesystem::file_size(path, unknown);
  return unknown ? 0 : static_cast<std::uint64_t>(size);
}

bool CTable::readRowCells(CTokenizer& tokenizer, int firstColumn, int secondColumn, int thirdColumn, std::string& first,
                          std::string& second, std::string_view& third) {
  third = {};
  return readTwoCells(tokenizer, firstColumn, secondColumn, first, second, [&](int field, std::string_view token) {
    if (field == thirdColumn) third = trimmedCell(token);
  });
}

namespace {

// readRow for `count` columns, N of them when N is not 0: a loop over the
// columns that the compiler unrolls, for the row passes that take two or
// three cells of every row.
template <std::size_t N>
bool readRowOf(CTokenizer& tokenizer, const int* columns, std::string* const* cells, std::size_t count,
               std::int64_t& line, std::string* text) {
  constexpr std::size_t kMostColumns = 8;
  assert(count <= kMostColumns && (N == 0 || N == count));
  const std::size_t columnCount = N != 0 ? N : count;
  std::array<bool, kMostColumns> found{};
  if (text != nullptr) text->clear();
  auto token = tokenizer.firstToken();
  line = tokenizer.lineNumber();
  const bool rowRead = token.has_value();
  int lastField = 0;
  for (int field = 0; token; token = tokenizer.nextToken(), ++field) {
    field += tokenizer.skippedDelimiters();
    for (std::size_t k = 0; k < columnCount; ++k) {
      if (field == columns[k]) {
        CTable::assignCell(*cells[k], *token);
        found[k] = true;
      }
    }
    if (text != nullptr) {
      text->append(static_cast<std::size_t>(field - lastField), ',');
      CTable::appendField(*text, *token);
      lastField = field;
    }
  }
  for (std::size_t k = 0; k < columnCount; ++k) {
    if (!found[k]) cells[k]->clear();
  }
  return rowRead;
}

}  // namespace

bool CTable::readRow(CTokenizer& tokenizer, std::span<const int> columns, std::span<std::string* const> cells,
                     std::int64_t& line, std::string* text) {
  assert(columns.size() == cells.size());
  switch (columns.size()) {
    case 2: return readRowOf<2>(tokenizer, columns.data(), cells.data(), 2, line, text);
    case 3: return readRowOf<3>(tokenizer, columns.data(), cells.data(), 3, line, text);
    default: return readRowOf<0>(tokenizer, columns.data(), cells.data(), columns.size(), line, text);
  }
}

void CTable::appendField(std::string& out, std::string_view field) {
  // A field opened by an apostrophe might read back as one in apostrophes.
  if (field.find_first_of(",\"\r\n") == std::string_view::npos && !field.starts_with('\'')) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}
