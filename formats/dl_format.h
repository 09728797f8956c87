#pragma once

// The DL text format as the reader and the writer share it: the eight data
// formats with their names and spellings, the header record, and every
// keyword either side reads or writes.
//
// A DL file is cut into tokens at runs of the delimiters below; quoted tokens
// (double or single quotes) may hold them, a doubled quote stands for one,
// and one in double quotes may run over lines. The file opens with an optional
// extended header ("||", then "row type T" / "col type T"), then "dl", then
// header keywords in any order up to "data:", then the cells in the chosen
// data format. Keywords match without letter case (A to Z), whole token
// against whole keyword; the colon of "data:" and "labels:" is part of the
// token.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The layout of the data section. The values are those of the file format's
// own numbering; any other value is invalid.
enum class DlFormat : std::int32_t {
  FULLMATRIX = 0,
  BLOCKMATRIX = 1,
  LOWERHALF = 2,
  UPPERHALF = 3,
  NODELIST1 = 4,
  NODELIST2 = 5,
  EDGELIST1 = 6,
  EDGELIST2 = 7,
};

// What a DL header declares; a default-constructed header holds the values a
// parse starts from. Label lists only grow while a file is read.
struct DlHeader {
  DlFormat format = DlFormat::FULLMATRIX;
  bool diagonalAbsent = false;
  std::int32_t rowCount = 0;     // NR
  std::int32_t columnCount = 0;  // NC
  std::int32_t matrixCount = 1;  // NM
  bool rowLabelsEmbedded = false;
  bool columnLabelsEmbedded = false;
  std::vector<std::string> rowLabels;
  std::vector<std::string> columnLabels;
  std::vector<std::string> matrixLabels;  // label k names the graph of matrix k
  std::string rowType;
  std::string columnType;
};

// The upper-case name of a data format ("FULLMATRIX", ...); raises
// "Invalid enumerated parse format." for a value outside the eight.
std::string formatName(DlFormat format);

// The data format a token after "format" selects (any letter case), or none.
std::optional<DlFormat> formatFromToken(std::string_view token) noexcept;

namespace dl {

// Token delimiters of the whole file: equals sign, semicolon, comma, blank,
// tab, line feed, carriage return.
inline constexpr std::string_view kDelimiters = "=;, \t\n\r";

struct FormatSpelling {
  std::string_view token;
  DlFormat format;
};

// Every token that selects a data format, lower case.
inline constexpr std::array<FormatSpelling, 22> kFormatSpellings = {{
    {"fullmatrix", DlFormat::FULLMATRIX},
    {"fm", DlFormat::FULLMATRIX},
    {"partition", DlFormat::FULLMATRIX},
    {"pt", DlFormat::FULLMATRIX},
    {"pr", DlFormat::FULLMATRIX},
    {"ps", DlFormat::FULLMATRIX},
    {"blockmatrix", DlFormat::BLOCKMATRIX},
    {"bm", DlFormat::BLOCKMATRIX},
    {"lowerhalf", DlFormat::LOWERHALF},
    {"lh", DlFormat::LOWERHALF},
    {"upperhalf", DlFormat::UPPERHALF},
    {"uh", DlFormat::UPPERHALF},
    {"nodelist1", DlFormat::NODELIST1},
    {"nl1", DlFormat::NODELIST1},
    {"nodelist2", DlFormat::NODELIST2},
    {"nl2", DlFormat::NODELIST2},
    {"edgelist1", DlFormat::EDGELIST1},
    {"el1", DlFormat::EDGELIST1},
    {"edgelist2", DlFormat::EDGELIST2},
    {"el2", DlFormat::EDGELIST2},
    // Without their digit, as real files name the one-mode lists.
    {"edgelist", DlFormat::EDGELIST1},
    {"nodelist", DlFormat::NODELIST1},
}};

// Indexed by the format's value.
inline constexpr std::array<std::string_view, 8> kFormatNames = {
    "FULLMATRIX", "BLOCKMATRIX", "LOWERHALF", "UPPERHALF", "NODELIST1", "NODELIST2", "EDGELIST1", "EDGELIST2",
};

// Extended header.
inline constexpr std::string_view kExtendedHeaderMark = "||";
inline constexpr std::string_view kType = "type";

// Header keywords, as the reader matches them.
inline constexpr std::string_view kDl = "dl";
// "begin:" and "start:" are what some files write for "data:".
inline constexpr std::array<std::string_view, 3> kData = {"data:", "begin:", "start:"};
inline constexpr std::string_view kFormat = "format";
inline constexpr std::array<std::string_view, 2> kIgnoredWithValue = {"alpha", "recodena"};
inline constexpr std::string_view kDiagonal = "diagonal";
inline constexpr std::string_view kAbsent = "absent";
inline constexpr std::string_view kPresent = "present";
inline constexpr std::string_view kN = "n";
// NROW, NCOL and NMAT are the long forms real files use for NR, NC and NM.
inline constexpr std::array<std::string_view, 2> kNr = {"nr", "nrow"};
inline constexpr std::array<std::string_view, 2> kNc = {"nc", "ncol"};
inline constexpr std::array<std::string_view, 2> kNm = {"nm", "nmat"};
inline constexpr std::string_view kLabelsColon = "labels:";
inline constexpr std::string_view kLabels = "labels";
// "embedded:" with its colon is how many published files spell it.
inline constexpr std::array<std::string_view, 2> kEmbedded = {"embedded", "embedded:"};
inline constexpr std::string_view kRow = "row";
inline constexpr std::array<std::string_view, 2> kColumn = {"col", "column"};
inline constexpr std::array<std::string_view, 2> kMatrix = {"matrix", "level"};

// Data section.
inline constexpr std::string_view kMatrixEnd = "||";
// An edge list also ends its matrix at a line that starts with one of these.
inline constexpr std::array<std::string_view, 3> kEdgeListEnds = {"||", "|", "#"};
// Tulip separates the matrices of node and edge lists by a line holding only
// this; followed by more on its line, it is a node like any other word.
inline constexpr std::string_view kLoneMatrixEnd = "!";
inline constexpr std::string_view kAll = "all";
inline constexpr std::string_view kTo = "to";
inline constexpr std::string_view kValue = "value";
// BLOCKMATRIX statements are told apart by their first letter, lower case only.
inline constexpr char kBlockRowsLetter = 'r';
inline constexpr char kBlockColumnsLetter = 'c';
inline constexpr char kBlockDiagonalLetter = 'd';

// The header as the writer spells it, line by line.
inline constexpr std::string_view kWriteDl = "DL";
inline constexpr std::string_view kWriteFormat = "FORMAT = ";
inline constexpr std::string_view kWriteN = "N  = ";
inline constexpr std::string_view kWriteNr = "NR = ";
inline constexpr std::string_view kWriteNc = "NC = ";
inline constexpr std::string_view kWriteNm = "NM = ";
inline constexpr std::string_view kWriteDiagonalAbsent = "DIAGONAL = ABSENT";
inline constexpr std::string_view kWriteLabels = "LABELS:";
inline constexpr std::string_view kWriteRowLabels = "ROW LABELS:";
inline constexpr std::string_view kWriteColumnLabels = "COL LABELS:";
inline constexpr std::string_view kWriteMatrixLabels = "MATRIX LABELS:";
inline constexpr std::string_view kWriteData = "DATA:";
// The form other programs read as well: the counts on the first line.
inline constexpr std::string_view kWriteDlN = "DL N = ";
inline constexpr std::string_view kWriteDlNr = "DL NR = ";
inline constexpr std::string_view kWriteNcAfterNr = ", NC = ";
inline constexpr std::string_view kWriteColumnLabelsInFull = "COLUMN LABELS:";
inline constexpr std::string_view kWriteRowType = "|| ROW TYPE ";
inline constexpr std::string_view kWriteColumnType = " COLUMN TYPE ";
inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace dl
