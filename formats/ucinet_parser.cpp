/*
 * Reads a UCINET header and data pair into graphs, and writes graphs out as such a pair. Reading
 * runs through parseFile: it settles an interrupted save, readHeader fills the `header` member,
 * and readGraphs then relies on that member for the cell type, the counts and the level ids, so
 * the order is fixed. Both take their bytes from a CByteReader, which reads ahead in blocks.
 * Writing runs through writeFiles: it checks counts and values, builds the header in memory, sends
 * the cells through writeCells, and puts the two files in place together at the end.
 */
#include "formats/ucinet_parser.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <span>

#include "base/atomic_file.h"
#include "base/file_input_stream.h"
#include "base/file_system.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/utf8.h"
#include "formats/graph_file_names.h"

namespace {

// The reader's starting buffer for a header, not a limit on its fields: fill() enlarges the buffer
// when a request is bigger.
constexpr std::size_t kHeaderBlock = 1 << 16;
// Serves both directions: the read buffer for cells, and the amount writeCells gathers before it
// writes.
constexpr std::size_t kDataBlock = 1 << 20;

// What a header may declare. Cells are checked against the data file before
// anything is allocated, but empty rows and levels cost memory without
// cells behind them; these bound that, far above any network a matrix file
// can hold.
constexpr std::int64_t kMaxLevels = 32767;
// Compared with rows times levels: 32767 levels of 128 rows make 4194176 and pass, 129 rows make
// 4226943 and are refused.
constexpr std::int64_t kMaxRowsOverLevels = std::int64_t{1} << 22;

// Bytes from a stream in blocks, handed out by pointer; reads never pass the
// bytes the stream had.
class CByteReader {
public:
  // The stream is held by reference and must outlive the reader. It is read ahead, so its own
  // position says nothing about what was consumed.
  CByteReader(std::istream& in, std::size_t blockSize) : in_(in), buffer_(blockSize) {}

  // The next `count` bytes, consumed; null when the input ends first.
  const unsigned char* take(std::size_t count) {
    // On failure the bytes that are left stay unconsumed. A count of 0 succeeds even at the end of
    // the input, which an empty title or label relies on.
    if (!fill(count)) return nullptr;
    // The pointer goes into the buffer and holds until the next call that fills it, since that may
    // move or reallocate the bytes.
    const unsigned char* at = buffer_.data() + begin_;
    begin_ += count;
    return at;
  }

  // As many whole units of `unit` bytes as are at hand (at least one, at most
  // `limit` units), consumed; empty when not one unit is left.
  std::span<const unsigned char> takeUnits(std::size_t unit, std::uint64_t limit) {
    if (!fill(unit)) return {};
    // With 10 bytes at hand, a unit of 4 and a limit of 5 this gives 2 units; the 2 bytes over
    // stay for the next call, which joins them to what follows.
    const std::uint64_t units = std::min<std::uint64_t>((end_ - begin_) / unit, limit);
    const auto bytes = static_cast<std::size_t>(units) * unit;
    const std::span<const unsigned char> span(buffer_.data() + begin_, bytes);
    begin_ += bytes;
    return span;
  }

  // Up to `count` bytes without consuming them; fewer only at the end.
  std::string_view peek(std::size_t count) {
    // The result is ignored on purpose: a short input is answered with a shorter view, not with an
    // error.
    fill(count);
    const std::size_t available = std::min(count, end_ - begin_);
    return {reinterpret_cast<const char*>(buffer_.data() + begin_), available};
  }

  // Bytes handed out so far, without those read ahead: 65536 read with 65000 still in the buffer
  // gives 536.
  std::uint64_t consumed() const noexcept { return read_ - (end_ - begin_); }

private:
  // Makes `count` bytes available from begin_ on, or answers false when the input ends first.
  // Unconsumed bytes move to the front, so a field that straddles two blocks still comes out in
  // one piece.
  bool fill(std::size_t count) {
    while (end_ - begin_ < count) {
      if (ended_) return false;
      const std::size_t pending = end_ - begin_;
      std::memmove(buffer_.data(), buffer_.data() + begin_, pending);
      begin_ = 0;
      end_ = pending;
      // After this the buffer has room for at least one more byte, because fewer than `count` are
      // pending; the read below therefore asks for something on each pass.
      if (buffer_.size() < count) buffer_.resize(count);
      in_.read(reinterpret_cast<char*>(buffer_.data() + end_), static_cast<std::streamsize>(buffer_.size() - end_));
      // A read the disk fails is no end of the file.
      if (in_.bad()) throw nsp_exception(std::string(kCouldNotOpenText));
      const auto got = static_cast<std::size_t>(in_.gcount());
      end_ += got;
      read_ += got;
      // A read that meets the end may still have brought bytes, so this only stops further reads;
      // the loop condition decides whether what came is enough.
      if (!in_) ended_ = true;
    }
    return true;
  }

  std::istream& in_;
  std::vector<unsigned char> buffer_;
  // Unconsumed bytes lie in [begin_, end_), with begin_ <= end_ <= buffer_.size().
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t read_ = 0;
  bool ended_ = false;
};

// Put together byte by byte, so the result does not depend on the byte order of the machine: 0x34
// 0x12 gives 0x1234.
std::uint16_t u16At(const unsigned char* p) noexcept { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32At(const unsigned char* p) noexcept {
  // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would be shifted
  // into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64At(const unsigned char* p) noexcept {
  return static_cast<std::uint64_t>(u32At(p)) | (static_cast<std::uint64_t>(u32At(p + 4)) << 32);
}

// Appends one code point in one to four bytes, with six bits in each byte after the first: U+20AC
// becomes E2 82 AC. It does not check for surrogates; utf8FromUtf16 replaces those before it
// calls.
void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16LE to UTF-8; a lone surrogate becomes U+FFFD and an odd last byte is dropped.
std::string utf8FromUtf16(const unsigned char* bytes, std::size_t count) {
  constexpr std::uint32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(count);
  const std::size_t units = count / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t unit = u16At(bytes + 2 * i);
    // A high surrogate counts only with a low one right after it: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = U+1F600. Otherwise the unit falls through to the replacement, and the unit
    // after it is looked at on its own.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
      const std::uint32_t low = u16At(bytes + 2 * (i + 1));
      if (low >= 0xDC00 && low < 0xE000) {
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    appendUtf8(out, (unit >= 0xD800 && unit < 0xE000) ? kReplacement : unit);
  }
  return out;
}

// How the labels of a header are stored. The two fixed kinds are named after their full width, the
// ignored byte included; the text kinds carry a byte count.
enum class LabelKind { kFixed10, kFixed20, kText8, kText16 };

// The fields of one header file, each read whole or failing with a message
// that names the file.
class CHeaderFields {
public:
  // Keeps a reference to the file name, so the string passed in must outlive this object.
  CHeaderFields(std::istream& in, const std::string& fileName) : bytes_(in, kHeaderBlock), fileName_(fileName) {}

  [[noreturn]] void fail(const std::string& detail) const {
    throw nsp_exception("Invalid UCINET header file " + fileName_ + ": " + detail);
  }

  // For reads that may come up short without an error: the look at the opening and the optional
  // trailer.
  CByteReader& bytes() noexcept { return bytes_; }

  // Same lifetime as the reader's pointer: use the bytes before the next field is taken.
  const unsigned char* take(std::size_t count) {
    const unsigned char* at = bytes_.take(count);
    if (at == nullptr) fail("it ends early");
    return at;
  }
  std::uint8_t u8() { return *take(1); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16At(take(2))); }
  std::uint16_t u16() { return u16At(take(2)); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32At(take(4))); }

  // A length byte: signed in the format, so 128 and more are refused.
  std::uint8_t lengthByte(const char* what) {
    const std::uint8_t length = u8();
    if (length > kUcinetMaxLengthByte)
      fail(std::string("a ") + what + " length of " + intToText(length) + " (at most " +
           intToText(kUcinetMaxLengthByte) + ")");
    return length;
  }

  std::string label(LabelKind kind) {
    switch (kind) {
      case LabelKind::kFixed10: return fixedLabel(kUcinetVersion0LabelBytes);
      case LabelKind::kFixed20: return fixedLabel(kUcinetVersion1LabelBytes);
      case LabelKind::kText8:
      case LabelKind::kText16: break;
    }
    // Read as signed, so the bytes FF FF are a length of -1 and are refused rather than taken as
    // 65535.
    const std::int16_t length = i16();
    if (length < 0 || length > kUcinetMaxLabelBytes) {
      fail("a label length of " + intToText(length) + " (0 to " + intToText(kUcinetMaxLabelBytes) + ")");
    }
    const auto count = static_cast<std::size_t>(length);
    const unsigned char* text = take(count);
    if (kind == LabelKind::kText16) return utf8FromUtf16(text, count);
    return std::string(reinterpret_cast<const char*>(text), count);
  }

  // The vector grows as labels are read and reserves nothing from `count`, so a header that
  // declares far more labels than it holds fails at its end before memory is taken for them.
  std::vector<std::string> labels(LabelKind kind, std::int64_t count) {
    std::vector<std::string> result;
    for (std::int64_t i = 0; i < count; ++i) result.push_back(label(kind));
    return result;
  }

private:
  std::string fixedLabel(int width) {
    take(1);  // a length byte that readers have never trusted
    const std::string_view field(reinterpret_cast<const char*>(take(static_cast<std::size_t>(width))),
                                 static_cast<std::size_t>(width));
    // Without a zero byte find() gives npos, and the label is the full width.
    return std::string(field.substr(0, field.find('\0')));
  }

  CByteReader bytes_;
  const std::string& fileName_;
};

// The length byte alone does not decide: 5 is also the data type of signed 16-bit cells, with
// which a header without an opening may start. Only a known tag after it makes an opening.
UcinetOpening openingOf(std::string_view start) noexcept {
  if (start.size() < 1 + kUcinetTagLength || static_cast<std::uint8_t>(start[0]) != kUcinetTagLength) {
    return UcinetOpening::kNone;
  }
  const std::string_view tag = start.substr(1, kUcinetTagLength);
  if (tag == kUcinetDateTag) return UcinetOpening::kDate;
  if (tag == kUcinet6404Tag) return UcinetOpening::kV6404;
  if (tag == kUcinet6405Tag) return UcinetOpening::kV6405;
  return UcinetOpening::kNone;
}

// The opening outranks the version: after "V6404" and "V6405" labels are UTF-16 whatever version
// the date record gives.
LabelKind labelKindOf(const UcinetHeader& header) noexcept {
  if (header.opening == UcinetOpening::kV6404 || header.opening == UcinetOpening::kV6405) return LabelKind::kText16;
  if (header.version == 0) return LabelKind::kFixed10;
  if (header.version == 1) return LabelKind::kFixed20;
  return header.version == kUcinetUtf16Version ? LabelKind::kText16 : LabelKind::kText8;
}

// Opens base + one of the two extensions, the lower-case one first, and
// names in `name` the one it opened.
std::unique_ptr<CFileInputStream> openPairFile(const std::string& base, std::string_view extension, std::string& name) {
  std::string lower = base + std::string(extension);
  std::string upper = lower;
  // Only the last letter changes, ".##h" to ".##H"; the base keeps its case.
  upper.back() = static_cast<char>(upper.back() - 'a' + 'A');
  for (const std::string* candidate : {&lower, &upper}) {
    // An error from the folder check counts as "not a folder", and opening the file then decides.
    std::error_code ignored;
    if (std::filesystem::is_directory(*candidate, ignored)) continue;
    auto file = std::make_unique<CFileInputStream>(*candidate);
    if (!file->is_open()) continue;
    name = *candidate;
    return file;
  }
  throw nsp_exception(std::string(kCouldNotOpenText));
}

[[noreturn]] void raiseShortData(const std::string& dataName, std::uint64_t expected, std::uint64_t found) {
  throw nsp_exception("The UCINET data file " + dataName +
                      " is shorter than its header declares: " + intToText(static_cast<std::int64_t>(expected)) +
                      " bytes expected, " + intToText(static_cast<std::int64_t>(found)) + " found");
}

// A cell beyond a float's range reads as the largest float of its sign, as in
// the text readers (a plain cast of a double is undefined there).
bool storable(double value, float& out) noexcept {
  // `out` is set even for a missing cell; callers go by the result. A double of -1e300 is below
  // the limit, so it is kept, as the lowest finite float.
  out = toFiniteFloat(value);
  return value <= kUcinetLargestValue;  // false for NaN too
}

// Calls `visit` with the decoder of the data type: a function of a cell's
// bytes and its value that answers false where the cell is missing. Types
// without cells to read are not visited (false).
template <typename Visit>
bool visitDecoder(std::uint8_t dataType, Visit&& visit) {
  // The type is chosen once per level, not per cell, and `visit` is compiled for each decoder. The
  // cases must match the types that have a width in ucinetCellWidth: one with a width but no
  // decoder would answer false here, which readGraphs reports as a short file.
  switch (dataType) {
    case kUcinetUnsigned8:
      return visit([](const unsigned char* p, float& v) {
        v = p[0];
        return true;
      });
    case kUcinetSigned8:
      return visit([](const unsigned char* p, float& v) {
        v = static_cast<std::int8_t>(p[0]);
        return true;
      });
    case kUcinetUnsigned16:
      return visit([](const unsigned char* p, float& v) {
        v = u16At(p);
        return true;
      });
    case kUcinetSigned16:
      return visit([](const unsigned char* p, float& v) {
        v = static_cast<std::int16_t>(u16At(p));
        return true;
      });
    case kUcinetSigned32:
    case kUcinetSigned32Too:
      return visit([](const unsigned char* p, float& v) {
        // A float holds whole numbers exactly up to 2^24, so larger cells may be rounded: 16777217
        // reads as 16777216.
        v = static_cast<float>(static_cast<std::int32_t>(u32At(p)));
        return true;
      });
    case kUcinetFloat32:
      return visit([](const unsigned char* p, float& v) { return storable(std::bit_cast<float>(u32At(p)), v); });
    case kUcinetFloat64:
      return visit([](const unsigned char* p, float& v) { return storable(std::bit_cast<double>(u64At(p)), v); });
    default: return false;
  }
}

// Fills the sized `graph` with one level's cells, row by row; false when the
// bytes end first.
template <typename G, typename Decode>
bool readLevelCells(CByteReader& bytes, G& graph, std::size_t width, Decode decode) {
  const std::int32_t columns = graph.columnCount();
  const std::uint64_t total = static_cast<std::uint64_t>(graph.rowCount()) * static_cast<std::uint64_t>(columns);
  // The position outlives a run, because a block may end inside a row: with 3 columns, a run of 4
  // cells leaves it at row 1, column 1.
  std::int32_t row = 0;
  std::int32_t column = 0;
  for (std::uint64_t done = 0; done < total;) {
    // The limit keeps the run within this level; the bytes after it belong to the next one.
    const std::span<const unsigned char> run = bytes.takeUnits(width, total - done);
    if (run.empty()) return false;
    for (std::size_t at = 0; at < run.size(); at += width) {
      float value = 0.0f;
      // A missing cell and a zero cell both leave no edge, so the two cannot be told apart in the
      // graph.
      if (decode(run.data() + at, value) && value != 0.0f) graph.setEdge(row, column, typename G::Edge(value));
      if (++column == columns) {
        column = 0;
        ++row;
      }
    }
    done += run.size() / width;
  }
  return true;
}

void appendU16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// UTF-8 to UTF-16LE, appended; a byte that starts no valid sequence stands
// for the code point of its value, as in Latin-1.
void appendUtf16(std::string& out, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const int length = utf8SequenceLength(bytes + i, text.size() - i);
    const char32_t code = length > 0 ? utf8CodePoint(bytes + i, length) : bytes[i];
    // Code points past 16 bits are split into a surrogate pair, the reverse of utf8FromUtf16:
    // U+1F600 gives D83D and DE00.
    if (code >= 0x10000) {
      appendU16(out, static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
      appendU16(out, static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      appendU16(out, static_cast<std::uint16_t>(code));
    }
    // Moves on by at least one byte, so invalid input cannot stall the loop.
    i += length > 0 ? static_cast<std::size_t>(length) : 1;
  }
}

bool isAscii(const std::vector<std::string>& labels) noexcept {
  for (const std::string& label : labels) {
    for (const char c : label) {
      // The cast matters where char is signed: there a byte of 0x80 or more is negative and would
      // pass the comparison.
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
  }
  return true;
}

void appendLabels(std::string& out, const std::vector<std::string>& labels, bool utf16) {
  for (const std::string& label : labels) {
    std::string bytes;
    if (utf16) {
      appendUtf16(bytes, label);
    } else {
      bytes = label;
    }
    // The limit applies to the encoded bytes, not to characters: in UTF-16, 511 characters of one
    // unit take 1022 bytes and fit, 512 take 1024 and are refused.
    if (bytes.size() > static_cast<std::size_t>(kUcinetMaxLabelBytes)) {
      throw nsp_exception("The label " + label +
                          " is too long for a UCINET file: " + intToText(static_cast<std::int64_t>(bytes.size())) +
                          " bytes, where a label holds at most " + intToText(kUcinetMaxLabelBytes));
    }
    appendU16(out, static_cast<std::uint16_t>(bytes.size()));
    out += bytes;
  }
}

// Lays out the fields in the order readHeader takes them, so a change here needs its match there.
// With two dimensions, no title and no labels it comes to 6 + 8 + 2 + 1 + 2 + 4 + 1 + 2 = 26
// bytes.
std::string headerBytes(const UcinetHeader& header) {
  std::string out;
  out += static_cast<char>(kUcinetTagLength);
  out += kUcinetDateTag;
  for (const std::int16_t field : header.dateFields) appendU16(out, static_cast<std::uint16_t>(field));
  appendU16(out, header.version);
  out += static_cast<char>(header.dataType);
  appendU16(out, static_cast<std::uint16_t>(header.dimensionCount));
  // Columns come before rows here, in the flags and in the labels. writeFiles has limited both
  // counts to 32767, so the 16-bit casts lose nothing.
  appendU16(out, static_cast<std::uint16_t>(header.columnCount));
  appendU16(out, static_cast<std::uint16_t>(header.rowCount));
  if (header.dimensionCount > 2) appendU16(out, static_cast<std::uint16_t>(header.levelCount));
  out += static_cast<char>(header.title.size());
  out += header.title;
  out += static_cast<char>(header.columnLabelsFlag);
  out += static_cast<char>(header.rowLabelsFlag);
  if (header.dimensionCount > 2) out += static_cast<char>(header.levelLabelsFlag);
  const bool utf16 = header.version == kUcinetUtf16Version;
  if (header.columnLabelsFlag) appendLabels(out, header.columnLabels, utf16);
  if (header.rowLabelsFlag) appendLabels(out, header.rowLabels, utf16);
  if (header.levelLabelsFlag) appendLabels(out, header.levelLabels, utf16);
  return out;
}

template <typename G>
void writeCells(std::ostream& out, const G& graph) {
  const auto columnCount = static_cast<std::size_t>(graph.columnCount());
  std::vector<float> row(columnCount);
  std::string block;
  // The block is below kDataBlock whenever a row is added, so this reserve covers its largest size
  // and the resize below does not reallocate.
  block.reserve(kDataBlock + 4 * columnCount);
  for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
    // A graph row lists just its entries while the file needs a cell per column, so the row is
    // cleared first; values of the row before would otherwise stay in columns without an entry.
    std::fill(row.begin(), row.end(), 0.0f);
    for (const auto& entry : graph.row(i)) {
      if (entry.column >= 0 && static_cast<std::size_t>(entry.column) < columnCount) {
        row[static_cast<std::size_t>(entry.column)] = entry.value;
      }
    }
    const std::size_t at = block.size();
    block.resize(at + 4 * columnCount);
    char* p = block.data() + at;
    for (const float value : row) {
      // The float's bits go out lowest byte first, as the format asks, whatever the byte order of
      // the machine.
      const auto bits = std::bit_cast<std::uint32_t>(value);
      p[0] = static_cast<char>(bits & 0xFF);
      p[1] = static_cast<char>((bits >> 8) & 0xFF);
      p[2] = static_cast<char>((bits >> 16) & 0xFF);
      p[3] = static_cast<char>(bits >> 24);
      p += 4;
    }
    if (block.size() >= kDataBlock) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  // The rows gathered since the last full block; for a small graph this is the one write.
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

}  // namespace

template <typename G>
void CGraphParserUcinet<G>::parseFile(const std::string& fileName, const CGraphDescriptor& descriptor) {
  // Earlier results go first, so a failed load does not leave the graphs of the file before.
  header = UcinetHeader();
  graphs.clear();
  defaultDescriptor = descriptor;

  const std::string base = stripUcinetExtension(fileName);
  // A save of this pair that was killed while it renamed its files is
  // completed first, so that the two files read are of one save.
  if (!CAtomicFile::settleInterruptedSaves(base + std::string(kUcinetHeaderExtension))) {
    throw nsp_exception("An interrupted save could not be completed beside: " + base +
                        std::string(kUcinetHeaderExtension));
  }
  std::string headerName;
  // The name goes by reference, so readHeader sees the one openPairFile has filled in, and its
  // messages name the file that was opened.
  readHeader(*openPairFile(base, kUcinetHeaderExtension, headerName), headerName);

  std::string dataName;
  const std::unique_ptr<CFileInputStream> dataFile = openPairFile(base, kUcinetDataExtension, dataName);
  // Levels are collected aside and moved in at the end: if the data fails part way, `graphs` stays
  // empty.
  std::vector<G> read;
  readGraphs(*dataFile, dataName, read);
  graphs = std::move(read);
}

template <typename G>
void CGraphParserUcinet<G>::readHeader(std::istream& in, const std::string& fileName) {
  CHeaderFields fields(in, fileName);
  UcinetHeader read;

  // Looks without consuming, because in a header without an opening these bytes are already the
  // data type and what follows it.
  const std::string_view start = fields.bytes().peek(1 + kUcinetTagLength);
  // lengthByte takes the same byte again and raises, which words the error as for other length
  // bytes.
  if (!start.empty() && static_cast<std::uint8_t>(start[0]) > kUcinetMaxLengthByte) fields.lengthByte("tag");
  read.opening = openingOf(start);
  if (read.opening == UcinetOpening::kNone) {
    // Version 0 also makes labelKindOf choose the 9-byte labels these headers use.
    read.version = 0;  // the oldest headers start right at the data type
  } else {
    fields.take(1 + kUcinetTagLength);
    for (std::int16_t& field : read.dateFields) field = fields.i16();
    read.version = fields.u16();
  }

  read.dataType = fields.u8();
  read.dimensionCount = fields.i16();
  if (read.dimensionCount < 2) fields.fail("a dimension count of " + intToText(read.dimensionCount) + " (at least 2)");
  const bool wide = read.opening == UcinetOpening::kV6404 || read.opening == UcinetOpening::kV6405;
  std::vector<std::int32_t> dimensions;
  for (int k = 0; k < read.dimensionCount; ++k) {
    // The width of the field follows the opening. Dimensions past the third are kept too, since
    // their label counts are needed below.
    dimensions.push_back(wide ? fields.i32() : fields.i16());
    if (dimensions.back() < 0) {
      fields.fail("dimension " + intToText(k + 1) + " is negative (" + intToText(dimensions.back()) + ")");
    }
  }
  read.columnCount = dimensions[0];
  read.rowCount = dimensions[1];
  read.levelCount = read.dimensionCount > 2 ? dimensions[2] : 1;
  // The product is taken in 64 bits; two 32-bit counts could overflow before the comparison.
  if (read.levelCount > kMaxLevels || static_cast<std::int64_t>(read.levelCount) * read.rowCount > kMaxRowsOverLevels) {
    fields.fail("dimensions of " + intToText(read.columnCount) + " columns, " + intToText(read.rowCount) +
                " rows and " + intToText(read.levelCount) + " levels are beyond what can be read");
  }

  const std::uint8_t titleLength = fields.lengthByte("title");
  read.title.assign(reinterpret_cast<const char*>(fields.take(titleLength)), titleLength);

  std::vector<bool> flags;
  // The flags of all dimensions stand before the first label, so they are collected before any
  // labels are read.
  for (int k = 0; k < read.dimensionCount; ++k) flags.push_back(fields.u8() != 0);
  read.columnLabelsFlag = flags[0];
  read.rowLabelsFlag = flags[1];
  read.levelLabelsFlag = read.dimensionCount > 2 && flags[2];

  const LabelKind kind = labelKindOf(read);
  if (read.columnLabelsFlag) read.columnLabels = fields.labels(kind, read.columnCount);
  if (read.rowLabelsFlag) read.rowLabels = fields.labels(kind, read.rowCount);
  if (read.levelLabelsFlag) read.levelLabels = fields.labels(kind, read.levelCount);
  for (std::size_t k = 3; k < flags.size(); ++k) {
    if (flags[k]) fields.labels(kind, dimensions[k]);  // further dimensions: read and dropped
  }
  // Taken straight from the reader, which answers null at the end where fields.take would fail.
  if (read.opening == UcinetOpening::kV6405) fields.bytes().take(1);  // its trailer, when there is one

  // The member changes only once the header has been read whole; an error above leaves it as
  // parseFile reset it.
  header = std::move(read);
}

template <typename G>
void CGraphParserUcinet<G>::readGraphs(std::istream& data, const std::string& dataName, std::vector<G>& into) const {
  // 0 for a type without cells to read: the size check and the cells are then skipped, and each
  // level gives a graph with its descriptor but no dimensions set.
  const int width = ucinetCellWidth(header.dataType);
  const std::uint64_t cellsPerLevel =  // the header bounds rows, so no overflow
      static_cast<std::uint64_t>(header.rowCount) * static_cast<std::uint64_t>(header.columnCount);
  // For example 3 rows, 4 columns and 2 levels of 4-byte floats make 96 bytes.
  const std::uint64_t expected = cellsPerLevel * static_cast<std::uint64_t>(header.levelCount) * width;

  // Refuse a short file before allocating what its header declares.
  const std::optional<IFileSystem::Status> status = fileSystem().status(dataName);
  // A longer file is accepted and the rest left unread. Input without a known size passes here and
  // is caught by readLevelCells when it ends early.
  if (width > 0 && status && status->kind == IFileSystem::Kind::Regular && status->size < expected) {
    raiseShortData(dataName, expected, status->size);
  }

  // One reader serves all levels: it reads ahead, so a new one per level would lose the bytes
  // already buffered for the next.
  CByteReader bytes(data, kDataBlock);
  for (std::int32_t level = 0; level < header.levelCount; ++level) {
    G graph;
    graph.descriptor = defaultDescriptor;
    // A level without a label keeps the id of the default descriptor.
    if (static_cast<std::size_t>(level) < header.levelLabels.size()) {
      graph.descriptor.id = header.levelLabels[static_cast<std::size_t>(level)];
    }
    if (width > 0) {
      graph.resize(header.rowCount, header.columnCount);
      const bool complete = visitDecoder(header.dataType, [&](auto decode) {
        return readLevelCells(bytes, graph, static_cast<std::size_t>(width), decode);
      });
      if (!complete) raiseShortData(dataName, expected, bytes.consumed());
    }
    into.push_back(std::move(graph));
  }
}

namespace {

// A cell above the missing-value code would read back as missing, so such a
// graph is refused rather than written with a hole.
template <typename G>
void refuseMissingValueCodes(const std::vector<const G*>& levels) {
  for (const G* level : levels) {
    for (std::int32_t i = 0; i < level->rowCount(); ++i) {
      for (const auto& entry : level->row(i)) {
        const double value = entry.edge().value;
        // Written as "passes if at most" so that NaN, which compares false, is refused as well.
        if (value <= kUcinetLargestValue) continue;
        throw nsp_exception("A UCINET file cannot hold the value " + realToText(value) + " at row " +
                            intToText(std::int64_t{i} + 1) + ", column " + intToText(std::int64_t{entry.column} + 1) +
                            " of the graph " + level->descriptor.id + ": UCINET reads a cell above 1e37 as missing");
      }
    }
  }
}

}  // namespace

template <typename G>
void CGraphParserUcinet<G>::writeFiles(const std::string& fileName, const G& graph) {
  // One level without labels, which gives the plain two-dimensional header.
  writeFiles(fileName, std::vector<const G*>{&graph}, {}, {}, {});
}

template <typename G>
void CGraphParserUcinet<G>::writeFiles(const std::string& fileName, const std::vector<const G*>& levels,
                                       const std::vector<std::string>& rowLabels,
                                       const std::vector<std::string>& columnLabels,
                                       const std::vector<std::string>& levelLabels) {
  // Takes at least one level. The header has a single row count and column count, taken from the
  // first, so the other levels must have the same size, and a list of labels that is not empty
  // needs one label per entry of its dimension.
  assert(!levels.empty());
  const G& first = *levels.front();
  if (first.rowCount() > kUcinetMaxWrittenDimension || first.columnCount() > kUcinetMaxWrittenDimension) {
    throw nsp_exception("The graph is too large for a UCINET file: " + intToText(first.rowCount()) + " rows and " +
                        intToText(first.columnCount()) + " columns, where a header holds at most " +
                        intToText(kUcinetMaxWrittenDimension) + " of each");
  }
  // Done before a file is opened, like the building of the header bytes below, so a refused value
  // or an overlong label raises while the pair on disk is untouched.
  refuseMissingValueCodes(levels);
  header = UcinetHeader();
  header.rowCount = first.rowCount();
  header.columnCount = first.columnCount();
  // A single level with a label also needs the third dimension, since the level flag and labels
  // have no place in a two-dimensional header.
  if (levels.size() > 1 || !levelLabels.empty()) {
    header.dimensionCount = 3;
    header.levelCount = static_cast<std::int32_t>(levels.size());
  }
  header.rowLabels = rowLabels;
  header.columnLabels = columnLabels;
  header.levelLabels = levelLabels;
  header.rowLabelsFlag = !rowLabels.empty();
  header.columnLabelsFlag = !columnLabels.empty();
  header.levelLabelsFlag = !levelLabels.empty();
  // Labels beyond ASCII go as UTF-16, which every reader of labels takes as
  // the same characters; 8-bit labels are read in a code page.
  if (!isAscii(rowLabels) || !isAscii(columnLabels) || !isAscii(levelLabels)) header.version = kUcinetUtf16Version;
  // The version covers the whole header, so it is settled first: one label beyond ASCII turns the
  // row, column and level labels alike to UTF-16.
  const std::string bytes = headerBytes(header);

  const std::string base = stripUcinetExtension(fileName);
  const std::string headerName = base + std::string(kUcinetHeaderExtension);
  CAtomicFile headerFile(headerName);
  if (!headerFile.stream().good()) throw nsp_exception("Could not open header file: " + headerName);
  headerFile.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  const std::string dataName = base + std::string(kUcinetDataExtension);
  CAtomicFile dataFile(dataName);
  if (!dataFile.stream().good()) throw nsp_exception("Could not open data file: " + dataName);
  // The levels follow one another without a separator, in the order of the vector, which is also
  // the order of the level labels.
  for (const G* level : levels) writeCells(dataFile.stream(), *level);

  // Both complete before either replaces its target: a failed write is
  // reported (and both temporaries dropped) while the earlier pair is whole,
  // and a data file that cannot take its name puts the earlier header back.
  headerFile.stream().flush();
  // Bytes still in a stream's buffer could hide a failed write, so both streams are flushed before
  // either state is checked.
  dataFile.stream().flush();
  if (!headerFile.stream().good()) headerFile.commit();
  if (!dataFile.stream().good()) dataFile.commit();
  CAtomicFile::commitPair(headerFile, dataFile);
}

// The member templates are defined in this source file, so another graph type needs its own
// instantiation here or it will not link.
template class CGraphParserUcinet<CGraph>;
