#pragma once

// The UCINET binary pair, as its reader and writer share it.
//
// A pair is a header file (base + ".##h") and a data file (base + ".##d").
// Every integer is little-endian; fields follow one another without padding.
//
// Header file:
//   opening      the byte 5 and five characters: "DATE:", "V6404" or "V6405".
//                The oldest headers have none and start at the data type.
//   date record  after an opening only: four int16 date fields, then the
//                uint16 `version`, which is the label type (0, 1, 2 or 3).
//   data type    1 byte, the width and kind of a cell (kUcinet... below).
//   dimensions   int16 count D, at least 2; then D dimensions (columns, rows,
//                levels, then any further ones), int16 each, but int32 after
//                "V6404" and "V6405".
//   title        1 byte length L, 0 to 127; then L bytes of text.
//   label flags  D bytes; non-zero where labels follow for that dimension.
//   labels       for every flagged dimension in the order above, one label per
//                entry of that dimension:
//                  version 0 (and the oldest headers): 1 byte, then 9 bytes,
//                    the label running up to the first zero byte;
//                  version 1: 1 byte, then 19 bytes, taken the same way;
//                  otherwise: int16 byte count N, 0 to 1023, then N bytes of
//                    text, UTF-16LE after "V6404"/"V6405" and for version 3,
//                    8-bit otherwise.
//   trailer      after "V6405" only: one more byte, of no known use.
//
// Data file: no header; the cells level by level, each level row by row and
// each row column by column, in the width of the data type; L x R x C cells.
// A float cell above 1e37 (UCINET writes 1e38) or not a number is missing.
//
// Tabulink writes "DATE:", zero date fields, version 2, data type 7, two
// int16 dimensions (columns, then rows), an empty title and no labels: a
// header of 26 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kUcinetHeaderExtension = ".##h";
inline constexpr std::string_view kUcinetDataExtension = ".##d";

// The opening: its length byte and the five characters that follow.
inline constexpr std::uint8_t kUcinetTagLength = 5;
inline constexpr std::string_view kUcinetDateTag = "DATE:";
inline constexpr std::string_view kUcinet6404Tag = "V6404";
inline constexpr std::string_view kUcinet6405Tag = "V6405";

// Data types, as the program that writes these files defines them.
inline constexpr std::uint8_t kUcinetUnsigned8 = 1;
inline constexpr std::uint8_t kUcinetSigned8 = 3;
inline constexpr std::uint8_t kUcinetUnsigned16 = 4;
inline constexpr std::uint8_t kUcinetSigned16 = 5;
inline constexpr std::uint8_t kUcinetSigned32 = 6;
inline constexpr std::uint8_t kUcinetFloat32 = 7;
inline constexpr std::uint8_t kUcinetFloat64 = 9;
inline constexpr std::uint8_t kUcinetSigned32Too = 17;

// Bytes per cell of a data type; 0 for a type without cells to read.
constexpr int ucinetCellWidth(std::uint8_t dataType) noexcept {
  switch (dataType) {
    case kUcinetUnsigned8:
    case kUcinetSigned8: return 1;
    case kUcinetUnsigned16:
    case kUcinetSigned16: return 2;
    case kUcinetSigned32:
    case kUcinetFloat32:
    case kUcinetSigned32Too: return 4;
    case kUcinetFloat64: return 8;
    default: return 0;
  }
}

// Float cells above this are missing values.
inline constexpr double kUcinetLargestValue = 1e37;

// Length bytes (of the opening and of the title) are signed in the format.
inline constexpr int kUcinetMaxLengthByte = 127;
// A label's byte count fits the 1024-byte label buffer of the format.
inline constexpr int kUcinetMaxLabelBytes = 1023;
// Label widths of the fixed-width label versions, after their ignored byte.
inline constexpr int kUcinetVersion0LabelBytes = 9;
inline constexpr int kUcinetVersion1LabelBytes = 19;
// The version whose labels are UTF-16LE in "DATE:" headers.
inline constexpr std::uint16_t kUcinetUtf16Version = 3;
// The largest row or column count of an int16 dimension.
inline constexpr std::int32_t kUcinetMaxWrittenDimension = 32767;

enum class UcinetOpening { kNone, kDate, kV6404, kV6405 };

// A header as read or as about to be written; a fresh one is what Tabulink
// writes for a graph once the counts are set.
struct UcinetHeader {
  std::array<std::int16_t, 4> dateFields{};
  std::uint16_t version = 2;
  std::int16_t dimensionCount = 2;
  // 16-bit in the oldest headers and in "DATE:" ones, 32-bit after "V6404".
  std::int32_t rowCount = 0;
  std::int32_t columnCount = 0;
  std::int32_t levelCount = 1;
  std::string title;
  bool columnLabelsFlag = false;
  bool rowLabelsFlag = false;
  bool levelLabelsFlag = false;
  std::uint8_t dataType = kUcinetFloat32;
  // UTF-8, whatever the file held.
  std::vector<std::string> columnLabels;
  std::vector<std::string> rowLabels;
  std::vector<std::string> levelLabels;
  UcinetOpening opening = UcinetOpening::kDate;
};
