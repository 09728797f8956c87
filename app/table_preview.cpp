#include "app/table_preview.h"

#include <algorithm>
#include <array>

#include "app/command_guard.h"
#include "base/file_input_stream.h"
#include "base/tokenizer.h"

namespace {

constexpr std::array kDelimiterChoices{
    CDelimiterChoice{"detect", 0}, CDelimiterChoice{", comma", ','}, CDelimiterChoice{"; semicolon", ';'},
    CDelimiterChoice{"tab", '\t'}, CDelimiterChoice{"| bar", '|'},
};

constexpr std::array kEncodingChoices{
    CEncodingChoice{"detect", TextEncoding::Detect},     CEncodingChoice{"UTF-8", TextEncoding::Utf8},
    CEncodingChoice{"UTF-16", TextEncoding::Utf16},      CEncodingChoice{"UTF-16LE", TextEncoding::Utf16Le},
    CEncodingChoice{"UTF-16BE", TextEncoding::Utf16Be},  CEncodingChoice{"Windows-1252", TextEncoding::Windows1252},
    CEncodingChoice{"ISO-8859-1", TextEncoding::Latin1}, CEncodingChoice{"bytes", TextEncoding::Bytes},
};

// The first bytes of the table: its copy's, or the file's.
std::string leadingBytes(const CTable& table) {
  constexpr std::size_t kMarkBytes = 2;
  if (table.readsCopy()) return table.copy()->substr(0, kMarkBytes);
  std::string bytes(kMarkBytes, '\0');
  CFileInputStream in(table.path);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// What Detect reads a table as: UTF-16 after its byte-order mark, otherwise
// UTF-8 with any byte outside it taken as Windows-1252.
std::string detectedEncodingName(const CTable& table) {
  const std::string mark = leadingBytes(table);
  if (mark == "\xFF\xFE") return "UTF-16LE";
  if (mark == "\xFE\xFF") return "UTF-16BE";
  return "UTF-8";
}

std::string encodingName(const CTable& table) {
  if (table.format.encoding == TextEncoding::Detect) return detectedEncodingName(table);
  for (const CEncodingChoice& choice : kEncodingChoices) {
    if (choice.encoding == table.format.encoding) return std::string(choice.name);
  }
  return {};
}

// `inRow` tells, when a read fails, whether the last row is cut short.
void readRows(CTokenizer& rows, int rowLimit, CTablePreview& preview, bool& inRow) {
  for (;;) {
    inRow = false;
    auto token = rows.firstToken();
    if (!token) return;
    if (static_cast<int>(preview.rows.size()) == rowLimit) {
      preview.moreRows = true;
      return;
    }
    inRow = true;
    CTablePreviewRow& row = preview.rows.emplace_back();
    row.line = rows.lineNumber();
    for (std::size_t field = 0; token; token = rows.nextToken(), ++field) {
      field += static_cast<std::size_t>(rows.skippedDelimiters());
      row.cells.resize(field + 1);
      CTable::assignCell(row.cells[field], *token);
    }
  }
}

}  // namespace

std::span<const CDelimiterChoice> delimiterChoices() noexcept { return kDelimiterChoices; }

std::span<const CEncodingChoice> encodingChoices() noexcept { return kEncodingChoices; }

CTablePreview readTablePreview(const CTable& table, int rowLimit) {
  CTablePreview preview;
  preview.delimiterDetected = table.format.delimiter == 0;
  preview.encodingDetected = table.format.encoding == TextEncoding::Detect;
  preview.delimiter = table.format.delimiter;
  if (const auto failure = runGuarded([&] { preview.encoding = encodingName(table); })) {
    preview.failure = failure->what();
    return preview;
  }
  // The header as Load Table reads it; a table read once keeps the names its
  // Load Table read, since reading its names again would read it again.
  CTable header = table;
  if (const auto failure = runGuarded([&] {
        if (!header.readsCopy()) header.loadColumnNames();
      })) {
    preview.header = header.columnNames;
    preview.failure = failure->what();
    preview.failedLine = 1;
    return preview;
  }
  preview.header = header.columnNames;
  std::unique_ptr<CTokenizer> rows;
  bool inRow = false;
  if (const auto failure = runGuarded([&] {
        rows = table.openRowPass();
        if (preview.delimiterDetected) preview.delimiter = rows->chosenDelimiter();
        readRows(*rows, rowLimit, preview, inRow);
      })) {
    preview.failure = failure->what();
    if (inRow) {
      preview.failedLine = preview.rows.back().line;
      preview.rows.pop_back();
    } else {
      // The tokenizer may stand at the last line it read whole.
      const std::int64_t after = preview.rows.empty() ? 2 : preview.rows.back().line + 1;
      preview.failedLine = std::max(after, rows != nullptr ? rows->lineNumber() : 1);
    }
  }
  return preview;
}
