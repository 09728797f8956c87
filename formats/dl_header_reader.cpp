// The DL reader up to "data:": the extended header and the header keywords.

#include <algorithm>
#include <limits>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/tokenizer.h"
#include "formats/dl_reader.h"

namespace {

// Said both in the extended header and in the header proper.
constexpr std::string_view kRowFollowedBy = "ROW keyword followed by unrecognized token: ";

// Appends the token as the file spells it. Since this never returns, callers may use a value right
// after the check that raises, as readFormat does with its format.
[[noreturn]] void raise(std::string_view message, std::string_view token) {
  std::string text(message);
  text.append(token);
  throw nsp_exception(std::move(text));
}

}  // namespace

CDlReader::CDlReader(CTokenizer& tokenizer, DlHeader& header, std::vector<CGraph>& graphs,
                     const CGraphDescriptor& defaultDescriptor)
    : tokenizer_(tokenizer), header_(header), graphs_(graphs), defaultDescriptor_(defaultDescriptor) {
  // The table rules, without conversion: a quoted label may hold doubled
  // quotes and line breaks, as the writer quotes them.
  tokenizer_.readAsTable(TextEncoding::Bytes);
  // The equals sign is a delimiter like the blank, so "n=2", "n = 2" and "n 2" all give the tokens
  // "n" and "2".
  tokenizer_.setDelimiters(dl::kDelimiters);
}

// Reads an optional sign and the digits after it, stops at the first other character and never
// fails: "12abc" gives 12, "-7" gives -7, "abc" and an empty token give 0. Values outside 32 bits
// are held at the nearer end of the range.
std::int32_t CDlReader::integerOf(std::string_view token) noexcept {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  std::int64_t value = 0;
  // This is 2147483648, the magnitude of the smallest 32-bit value. Capping after each digit keeps
  // the next product near 21 billion at most, so 64 bits suffice for a token of any length.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = std::min(value * 10 + (token[i] - '0'), kLimit);
  }
  if (negative) return static_cast<std::int32_t>(-value);
  // The positive side ends one lower than the negative: "2147483648" gives 2147483647, while
  // "-2147483648" is kept exactly.
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, kLimit - 1));
}

std::optional<std::string_view> CDlReader::next() { return tokenizer_.nextTokenAcrossLines(); }

// A label missing at the end of the file is an error, unlike a missing keyword value, which just
// ends the header.
std::string_view CDlReader::readLabelView() {
  const std::optional<std::string_view> token = next();
  if (!token) throw nsp_exception("Could not read a label.");
  return *token;
}

std::string CDlReader::readLabel() { return std::string(readLabelView()); }

// Appends to what is there, so a second list for the same side adds to the first. A count of zero
// or below reads nothing.
void CDlReader::readLabels(std::int32_t count, std::vector<std::string>& into) {
  for (std::int32_t i = 0; i < count; ++i) into.push_back(readLabel());
}

// Takes count tokens, not twice as many: each label read goes into both lists.
void CDlReader::readLabelsTwice(std::int32_t count, std::vector<std::string>& first, std::vector<std::string>& second) {
  for (std::int32_t i = 0; i < count; ++i) {
    first.push_back(readLabel());
    second.push_back(first.back());
  }
}

// Reads a type for either side until "dl" and returns whether "dl" was found. The opening mark is
// skipped only as the first token and is not required, so a file starting with plain "dl" returns
// true at once. If a side is given twice, the later type holds.
bool CDlReader::readExtendedHeader() {
  bool found = false;
  std::optional<std::string_view> token = next();
  if (token && *token == dl::kExtendedHeaderMark) token = next();
  while (token) {
    if (equalsNoCase(*token, dl::kDl)) {
      found = true;
      break;
    }
    const bool isRow = equalsNoCase(*token, dl::kRow);
    if (!isRow && !isOneOf(*token, dl::kColumn)) raise("Unrecognized token in the extended header: ", *token);
    // A keyword cut off by the end of the file ends the header, as the end of
    // the file does anywhere before "data:".
    const std::optional<std::string_view> type = next();
    if (!type) break;
    if (!equalsNoCase(*type, dl::kType)) {
      raise(isRow ? kRowFollowedBy : "COLUMN keyword followed by unrecognized token: ", *type);
    }
    // Whatever token stands here becomes the type, even "dl" or "col". At the end of the file the
    // type is set empty, which the defaults below then fill.
    const std::optional<std::string_view> value = next();
    (isRow ? header_.rowType : header_.columnType) = value ? std::string(*value) : std::string();
    if (!value) break;
    token = next();
  }
  // Reached also when the file ends early, so both types are filled in even if false is returned.
  if (header_.rowType.empty()) header_.rowType = defaultDescriptor_.source.type;
  if (header_.columnType.empty()) header_.columnType = defaultDescriptor_.target.type;
  return found;
}

// Returns true with the tokenizer just past the data mark, false if the file ends first. Words
// that match no branch are skipped without an error. Keywords act at once and in file order, so
// counts must precede the labels that depend on them.
bool CDlReader::readKeywords() {
  for (std::optional<std::string_view> token = next(); token; token = next()) {
    const std::string_view word = *token;
    if (isOneOf(word, dl::kData)) return true;
    bool complete = true;  // false when the keyword's value is past the end of the file
    if (equalsNoCase(word, dl::kFormat)) {
      complete = readFormat();
    } else if (isOneOf(word, dl::kIgnoredWithValue)) {
      // The value is read only to be dropped; left in place, it would be looked at as a keyword
      // itself.
      complete = next().has_value();
    } else if (equalsNoCase(word, dl::kDiagonal)) {
      complete = readDiagonal();
    } else if (equalsNoCase(word, dl::kN) || isOneOf(word, dl::kNr) || isOneOf(word, dl::kNc) ||
               isOneOf(word, dl::kNm)) {
      // The flags are settled before the value is read, so word is not needed once the tokenizer
      // has moved on.
      const bool n = equalsNoCase(word, dl::kN);
      const bool nr = isOneOf(word, dl::kNr);
      const bool nc = isOneOf(word, dl::kNc);
      const std::optional<std::string_view> value = next();
      if (!value) return false;
      const std::int32_t count = integerOf(*value);
      // The later keyword wins: "n=5 nc=3" gives 5 rows and 3 columns, "nc=3 n=5" gives 5 of both.
      if (n || nr) header_.rowCount = count;
      if (n || nc) header_.columnCount = count;
      if (!n && !nr && !nc) header_.matrixCount = count;
    } else if (equalsNoCase(word, dl::kLabelsColon)) {
      // The count alone tells where a label list ends, so it has to be known before the first
      // label is read.
      if (header_.rowCount == 0 || header_.columnCount == 0) {
        throw nsp_exception("DL file must contain dimension keywords (N, NR, NC) before specifying labels.");
      }
      readLabelsTwice(header_.rowCount, header_.rowLabels, header_.columnLabels);
    } else if (equalsNoCase(word, dl::kLabels)) {
      const std::optional<std::string_view> embedded = next();
      if (!embedded) return false;
      if (!isOneOf(*embedded, dl::kEmbedded)) raise("LABELS keyword followed by unrecognized token: ", *embedded);
      // Only the flags are set; no label is read at this point.
      header_.rowLabelsEmbedded = true;
      header_.columnLabelsEmbedded = true;
    } else if (equalsNoCase(word, dl::kRow)) {
      complete = readRowKeyword();
    } else if (isOneOf(word, dl::kColumn)) {
      complete = readColumnKeyword();
    } else if (isOneOf(word, dl::kMatrix)) {
      complete = readMatrixKeyword();
    }
    if (!complete) return false;
  }
  return false;
}

// An unknown name raises, but a name cut off by the end of the file returns false and leaves the
// format as it was.
bool CDlReader::readFormat() {
  const std::optional<std::string_view> token = next();
  if (!token) return false;
  const std::optional<DlFormat> format = formatFromToken(*token);
  if (!format) raise("Invalid format token: ", *token);
  header_.format = *format;
  return true;
}

bool CDlReader::readDiagonal() {
  const std::optional<std::string_view> token = next();
  if (!token) return false;
  if (equalsNoCase(*token, dl::kAbsent)) {
    header_.diagonalAbsent = true;
  } else if (equalsNoCase(*token, dl::kPresent)) {
    // Clears the flag again, so the last DIAGONAL keyword in the header decides.
    header_.diagonalAbsent = false;
  } else {
    raise("DIAGONAL keyword followed by invalid token: ", *token);
  }
  return true;
}

bool CDlReader::readRowKeyword() {
  // Checked before the next token is known, so "row labels embedded" needs a nonzero row count
  // too, although it lists no labels here.
  if (header_.rowCount == 0) throw nsp_exception("Number of rows not specified before labels.");
  const std::optional<std::string_view> token = next();
  if (!token) return false;
  if (equalsNoCase(*token, dl::kLabelsColon)) {
    readLabels(header_.rowCount, header_.rowLabels);
  } else if (equalsNoCase(*token, dl::kLabels)) {
    const std::optional<std::string_view> embedded = next();
    if (!embedded) return false;
    if (!isOneOf(*embedded, dl::kEmbedded)) raise("ROW LABELS keyword followed by unrecognized token: ", *embedded);
    header_.rowLabelsEmbedded = true;
  } else {
    raise(kRowFollowedBy, *token);
  }
  return true;
}

bool CDlReader::readColumnKeyword() {
  if (header_.columnCount == 0) throw nsp_exception("Number of columns not specified before labels.");
  const std::optional<std::string_view> token = next();
  if (!token) return false;
  if (equalsNoCase(*token, dl::kLabelsColon)) {
    // Takes exactly that many tokens whatever they say: after "nc=2", "col labels: n data:" yields
    // the labels "n" and "data:".
    readLabels(header_.columnCount, header_.columnLabels);
  } else if (equalsNoCase(*token, dl::kLabels)) {
    const std::optional<std::string_view> embedded = next();
    if (!embedded) return false;
    if (!isOneOf(*embedded, dl::kEmbedded)) raise("COL LABELS followed by unrecognized token: ", *embedded);
    header_.columnLabelsEmbedded = true;
  } else {
    raise("COL followed by unrecognized token: ", *token);
  }
  return true;
}

bool CDlReader::readMatrixKeyword() {
  // The count starts at 1, so without NM one label is read. Zero comes from NM = 0 or from a value
  // with no leading digits; a negative count passes and reads no labels.
  if (header_.matrixCount == 0) throw nsp_exception("Number of matrices not specified before labels.");
  const std::optional<std::string_view> token = next();
  if (!token) return false;
  if (!equalsNoCase(*token, dl::kLabelsColon)) raise("MATRIX keyword followed by unrecognized token: ", *token);
  readLabels(header_.matrixCount, header_.matrixLabels);
  return true;
}
