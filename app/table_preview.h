#pragma once

// What the window shows of a table right after Load Table: its header and
// first rows as the commands will read them (cells trimmed and lower-cased),
// the delimiter and encoding they are read with, and where a read fails.
// Only the rows shown are read, so a table of any size previews at once.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/table.h"

inline constexpr int kPreviewRows = 50;

struct CTablePreviewRow {
  std::int64_t line = 0;           // the table line the row begins on
  std::vector<std::string> cells;  // by field number; empty fields stay empty
};

struct CTablePreview {
  std::vector<std::string> header;  // as the column lists show it
  std::vector<CTablePreviewRow> rows;
  bool moreRows = false;           // the table goes on past the rows shown
  char delimiter = ',';            // the one the rows are read with
  std::string encoding;            // the name of the encoding read with
  bool delimiterDetected = false;  // chosen from the header line, not given
  bool encodingDetected = false;   // found from the table's first bytes, not given
  std::string failure;             // why the read stopped; empty when it did not
  std::int64_t failedLine = 0;     // the line it stopped at; 0 when it did not
};

// The choices the preview offers to read the table again: each a name as the
// user sees it and the format it reads with (0 and Detect: as detected).
struct CDelimiterChoice {
  std::string_view name;
  char delimiter;
};
struct CEncodingChoice {
  std::string_view name;
  TextEncoding encoding;
};
std::span<const CDelimiterChoice> delimiterChoices() noexcept;
std::span<const CEncodingChoice> encodingChoices() noexcept;

// Reads the header and up to `rowLimit` rows of `table` with its format.
// A failure is part of the preview, never raised: the rows before it stay.
// A table read once (a pipe) is previewed from the copy its Load Table made.
CTablePreview readTablePreview(const CTable& table, int rowLimit = kPreviewRows);
