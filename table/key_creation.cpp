#include "table/key_creation.h"

#include <charconv>
#include <filesystem>
#include <ostream>

#include "base/atomic_file.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/tokenizer.h"
#include "base/worker_pool.h"
#include "model/node_id_index.h"
#include "table/table.h"
#include "table/table_pieces.h"

namespace {

// A line feed, which only a quoted cell over several lines holds, would break
// the key file's lines.
bool isSeparator(char c) noexcept { return c == ' ' || c == '\'' || c == '`' || c == '-' || c == '_' || c == '\n'; }

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return std::filesystem::equivalent(a, b, ignored);
}

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBlankKeyMessage = "Created a blank key because there is no column data in the line.";
// The key lines wait in blocks of about this size before they are written.
constexpr std::size_t kOutputBlock = std::size_t{1} << 20;

// catenationKey of `text`, appended to `out`.
void appendCatenationKey(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  for (const char c : text) {
    if (!isSeparator(c)) {
      out += toLowerAscii(c);
    } else if (out.size() == start || out.back() != '_') {
      out += '_';
    }
  }
  // Every separator became an underscore: only underscores are left to trim.
  if (out.size() > start && out.back() == '_') out.pop_back();
  if (out.size() > start && out[start] == '_') out.erase(start, 1);
}

// The selected cells of a row, as they stand, non-empty ones joined by "_"
// in the order of the selection.
class CCompositeReader {
public:
  CCompositeReader(int columnCount, const std::vector<int>& selection)
      : cellOf_(static_cast<std::size_t>(std::max(columnCount, 0)), -1) {
    for (const int position : selection) {
      if (position < 0 || position >= columnCount) continue;
      int& cell = cellOf_[static_cast<std::size_t>(position)];
      if (cell < 0) {
        cell = static_cast<int>(cells_.size());
        cells_.emplace_back();
      }
      order_.push_back(static_cast<std::size_t>(cell));
    }
  }

  // The composite of the next row into `composite`; false at the end of the table.
  bool read(CTokenizer& tokenizer, std::string& composite) {
    auto token = tokenizer.firstToken();
    if (!token) return false;
    for (std::string& cell : cells_) cell.clear();
    const int columnCount = static_cast<int>(cellOf_.size());
    for (int field = 0; token; token = tokenizer.nextToken(), ++field) {
      field += tokenizer.skippedDelimiters();
      if (field >= columnCount) continue;
      const int cell = cellOf_[static_cast<std::size_t>(field)];
      if (cell >= 0) cells_[static_cast<std::size_t>(cell)].assign(*token);
    }
    composite.clear();
    for (const std::size_t cell : order_) {
      if (cells_[cell].empty()) continue;
      if (!composite.empty()) composite += '_';
      composite += cells_[cell];
    }
    return true;
  }

private:
  std::vector<int> cellOf_;  // for each column, its cell when it is selected, or -1
  std::vector<std::string> cells_;
  std::vector<std::size_t> order_;  // the cells in the order of the selection
};

// The numbers of the distinct composites, 1 for the first to appear, 2 for
// the next new one, and so on. An index over one text of all of them, so that
// a million rows cost no allocation each.
class CKeyNumbers {
public:
  CKeyNumbers() : index_([this](std::int32_t i) { return composite(i); }) {}
  CKeyNumbers(const CKeyNumbers&) = delete;
  CKeyNumbers& operator=(const CKeyNumbers&) = delete;

  // The number of `composite`, 0 when it has none yet; `key` is nodeIdKey(composite).
  std::int32_t find(std::string_view composite, const CNodeIdKey& key) const noexcept {
    return index_.find(composite, key) + 1;
  }
  void prefetch(const CNodeIdKey& key) const noexcept { index_.prefetch(key); }
  // The number of `composite`, which it gets now when it has none.
  std::int32_t numberOf(std::string_view composite, const CNodeIdKey& key) {
    const auto next = static_cast<std::int32_t>(ends_.size());
    const std::int32_t found = index_.findOrAdd(composite, key, next);
    if (found == next) {
      texts_.append(composite);
      ends_.push_back(texts_.size());
    }
    return found + 1;
  }

private:
  std::string_view composite(std::int32_t i) const noexcept {
    const std::size_t begin = i == 0 ? 0 : ends_[static_cast<std::size_t>(i) - 1];
    return std::string_view(texts_).substr(begin, ends_[static_cast<std::size_t>(i)] - begin);
  }

  std::string texts_;
  std::vector<std::size_t> ends_;
  CNodeIdIndex index_;
};

void appendNumber(std::string& out, std::int32_t number) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// The key line of a row whose composite is `composite`, appended to `out`.
void appendKeyLine(std::string& out, std::string_view composite, KeyKind kind, CKeyNumbers& numbers) {
  if (!composite.empty()) {
    if (kind == KeyKind::Numeric) {
      appendNumber(out, numbers.numberOf(composite, nodeIdKey(composite)));
    } else {
      const std::size_t start = out.size();
      appendCatenationKey(out, composite);
      if (out.size() == start) throw nsp_exception(std::string(kBlankKeyMessage));
    }
  }
  out += kLineEnd;
}

// The rows of one piece of the table, read on the pool's threads: the lines
// of their catenation keys, or their composites for numbers given in table
// order.
struct CKeyPiece : CTablePieces::CPiece {
  std::int64_t rows = 0;
  std::string text;  // catenation: the key lines; numeric: the composites
  struct CRow {
    std::size_t end = 0;  // where its composite ends in `text`
    CNodeIdKey key{};
    std::int32_t number = 0;  // found before the piece was taken, or 0
  };
  std::vector<CRow> keyed;  // numeric
  std::unique_ptr<CCompositeReader> reader;
  std::string composite;

  std::string_view compositeOf(std::size_t row) const {
    const std::size_t from = row == 0 ? 0 : keyed[row - 1].end;
    return std::string_view(text).substr(from, keyed[row].end - from);
  }
};

// The key lines of a table cut into pieces: read and keyed on the pool's
// threads, numbered and written in table order here.
void writeKeysOfPieces(std::ostream& out, const CTablePieces& pieces, int columnCount,
                       const std::vector<int>& selection, KeyKind kind) {
  CKeyNumbers numbers;
  std::string block;
  std::int64_t rows = 0;
  try {
    pieces.read<CKeyPiece>(
        [&](CKeyPiece& piece, CTokenizer& tokenizer) {
          if (!piece.reader) piece.reader = std::make_unique<CCompositeReader>(columnCount, selection);
          if (!piece.reader->read(tokenizer, piece.composite)) return false;
          if (kind == KeyKind::Catenation) {
            const std::size_t start = piece.text.size();
            appendCatenationKey(piece.text, piece.composite);
            if (piece.text.size() == start && !piece.composite.empty()) {
              throw nsp_exception(std::string(kBlankKeyMessage));
            }
            piece.text += kLineEnd;
          } else {
            piece.text += piece.composite;
            CKeyPiece::CRow& row = piece.keyed.emplace_back();
            row.end = piece.text.size();
            if (!piece.composite.empty()) row.key = nodeIdKey(piece.composite);
          }
          ++piece.rows;
          return true;
        },
        [&](CKeyPiece& piece) {
          constexpr std::size_t kPrefetchAhead = 8;
          for (std::size_t i = 0; i < piece.keyed.size(); ++i) {
            if (i + kPrefetchAhead < piece.keyed.size()) numbers.prefetch(piece.keyed[i + kPrefetchAhead].key);
            const std::string_view composite = piece.compositeOf(i);
            if (!composite.empty()) piece.keyed[i].number = numbers.find(composite, piece.keyed[i].key);
          }
        },
        [&](CKeyPiece& piece) {
          rows += piece.rows;
          if (kind == KeyKind::Catenation) {
            out.write(piece.text.data(), static_cast<std::streamsize>(piece.text.size()));
            return;
          }
          // The composites not found before are new, most of them: their
          // slots are fetched a few rows ahead, so that the index's misses
          // overlap.
          constexpr std::size_t kFetchAhead = 16;
          for (std::size_t i = 0; i < piece.keyed.size(); ++i) {
            if (i + kFetchAhead < piece.keyed.size() && piece.keyed[i + kFetchAhead].number == 0) {
              numbers.prefetch(piece.keyed[i + kFetchAhead].key);
            }
            const std::string_view composite = piece.compositeOf(i);
            if (!composite.empty()) {
              const std::int32_t number = piece.keyed[i].number;
              appendNumber(block, number != 0 ? number : numbers.numberOf(composite, piece.keyed[i].key));
            }
            block += kLineEnd;
          }
          if (block.size() >= kOutputBlock) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
          }
        });
  } catch (nsp_exception& failure) {
    failure.replaceMessage("Error in line " + intToText(rows + 1));
    throw;
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

}  // namespace

std::string catenationKey(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  appendCatenationKey(key, text);
  return key;
}

void createKeys(const std::string& outputPath, const CTable& table, int columnCount, const std::vector<int>& selection,
                KeyKind kind, CWorkerPool& pool, const CTableCut& sizes) {
  // Writing the keys over the table would lose the table itself.
  if (sameFile(outputPath, table.path)) throw nsp_exception("The key file cannot replace the table it is made from.");

  CAtomicFile output(outputPath);
  std::ostream& out = output.stream();
  out << "Key\r\n";

  const std::unique_ptr<CTokenizer> rows = table.openAtHeader();
  CTokenizer& tokenizer = *rows;
  tokenizer.firstToken();  // the header line

  // The pieces begin after the header of a row pass, which passes over
  // lines of blanks before it; here such a line is the header.
  const std::unique_ptr<CTablePieces> pieces = CTablePieces::cut(table, pool, sizes);
  if (pieces && pieces->rowsStart() == tokenizer.bytesConsumed()) {
    writeKeysOfPieces(out, *pieces, columnCount, selection, kind);
    output.commit();
    return;
  }

  CCompositeReader reader(columnCount, selection);
  CKeyNumbers numbers;
  std::string composite;
  std::string block;
  for (std::int64_t row = 1;; ++row) {
    try {
      if (!reader.read(tokenizer, composite)) break;
      appendKeyLine(block, composite, kind, numbers);
    } catch (nsp_exception& failure) {
      failure.replaceMessage("Error in line " + intToText(row));
      throw;
    }
    if (block.size() >= kOutputBlock) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  output.commit();
}
