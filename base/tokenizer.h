#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_decoder.h"

// Splits text into tokens one line at a time: the scanner under every reader of
// delimited text. A token is a run of bytes between delimiters, or a run in
// double or single quotes that may hold delimiters. Runs of delimiters are
// skipped, and the number skipped before each token lets callers number the
// fields of a line even when some are empty (see fieldNumber in table.h).
//
// Input is read in blocks; lines may be of any length. A line ends at a line
// feed, a carriage return right before it is not part of the line, and a
// UTF-8 byte-order mark at the very start of the input is dropped. A line
// ends at its first NUL byte, as text lines always have.
//
// Tables are read by rules of their own (readAsTable): their bytes become
// UTF-8, CR alone ends lines when it ends the first one, and a field in
// double quotes may run over several lines.
//
// Tokens are views into the tokenizer's buffer: valid until the next line is
// read. Nothing is allocated per line or per token.
class CTokenizer {
public:
  static constexpr std::string_view kDefaultDelimiters = ", \t\n\r";

  // Reads from `in`, which must outlive the tokenizer. The tokenizer reads
  // ahead in blocks, so the stream is its own until the tokenizer is gone.
  // Raises the stream-state messages (e.g. "Could not open the file").
  explicit CTokenizer(std::istream& in);
  // Opens the file at `path` and reads it; "Could not open the file" when it
  // cannot be opened or is a folder.
  explicit CTokenizer(const std::string& path);
  // Reads from `in`, which it keeps.
  explicit CTokenizer(std::unique_ptr<std::istream> in);
  // The same, reading into `block`, which an earlier tokenizer gave up: a
  // tokenizer made for each piece of a large table reuses one rather than
  // clearing a fresh one.
  CTokenizer(std::unique_ptr<std::istream> in, std::vector<char> block);
  // Splits `text`, copied in.
  struct Text {
    std::string_view text;
  };
  explicit CTokenizer(Text text);
  ~CTokenizer();

  // The block it reads into, for another tokenizer; this one reads no more.
  std::vector<char> releaseBlock() noexcept { return std::move(block_); }

  CTokenizer(const CTokenizer&) = delete;
  CTokenizer& operator=(const CTokenizer&) = delete;

  // Reads lines until one holds a token and returns its first token; nothing
  // at the end of the input.
  std::optional<std::string_view> firstToken() { return asOptional(cutFirstToken()); }
  // The next token of the current line; never reads a line.
  std::optional<std::string_view> nextToken() { return asOptional(cutNextToken()); }
  // firstToken() on a fresh tokenizer; otherwise the next token, reading on
  // across lines; nothing at the end of the input.
  std::optional<std::string_view> nextTokenAcrossLines();

  // Takes effect from the next token on.
  void setDelimiters(std::string_view delimiters);
  const std::string& delimiters() const noexcept { return delimiters_; }

  // Delimiters skipped right before the token that nextToken() last returned.
  int skippedDelimiters() const noexcept { return skippedDelimiters_; }

  // Spreadsheet quoting: inside a quoted token a doubled quote character
  // stands for one. Off by default; the table readers turn it on.
  void setDoubledQuotes(bool on) noexcept { doubledQuotes_ = on; }

  // The rules of tables, set before the first token:
  // - the input is converted from `encoding` to UTF-8 (Bytes: as it is);
  // - when the first line ends with a CR alone, a CR ends lines too (a CR, a
  //   line feed, or the two together); otherwise a lone CR stays in its line;
  // - doubled quotes, and a field in double quotes runs on over line ends
  //   until its closing quote: the line then holds several lines of the
  //   input, and each line end inside the field reads as one line feed;
  // - an apostrophe opening a field quotes it only when its closing
  //   apostrophe ends the field (a delimiter or the line's end after it);
  //   otherwise the field is read as written ('s-Hertogenbosch, 't Zandt).
  // Input not valid in its encoding raises "Invalid UTF-8 in line N",
  // "Invalid UTF-16 in line N: a lone surrogate" or "Invalid UTF-16 in line
  // N: an odd number of bytes" when reading reaches the line that holds it.
  void readAsTable(TextEncoding encoding);
  // The table rules for text that starts at a row of a table already found
  // to be UTF-8 with line-feed line ends: no conversion, no byte-order mark
  // to drop, the line ends decided, and `delimiter` between the fields. A
  // piece of a table read so gives the rows that the whole table's reader
  // gives from that row on.
  void readAsTableRows(char delimiter);

  // The table's delimiter from its header line: the next firstToken looks at
  // each line it reads, outside quotes: one holding no comma and holding
  // semicolons or tabs has the more frequent of those two as its delimiter
  // (semicolon on a tie), any other the comma. It looks for a token of that
  // line with `headerDelimiters` and the chosen one; chosenDelimiter() then
  // tells the choice for the rows.
  void chooseDelimiterFromHeader(std::string_view headerDelimiters);
  char chosenDelimiter() const noexcept { return chosenDelimiter_; }
  static char headerDelimiter(std::string_view line) noexcept;

  // The most bytes a line may hold, with a quoted field running over lines
  // the lines it spans: one field past it raises "Line N holds a field of
  // more than B bytes" (N the line the row starts on), rather than the
  // block growing without end. Lowered in tests.
  static constexpr std::size_t kLargestLine = std::size_t{1} << 30;
  void setLargestLine(std::size_t bytes) noexcept { largestLine_ = bytes; }

  // For a reader of part of a text: the lines before its start, so that
  // lineNumber() and the messages count from the text's first line. Set
  // before the first read.
  void countLinesFrom(std::int64_t linesBefore) noexcept;

  // Bytes of the text consumed so far, up to the end of the current line
  // (after conversion when the input is converted).
  std::uint64_t bytesConsumed() const noexcept { return bytesRead_ - (blockEnd_ - blockBegin_); }

  // The current line as read (without its line end).
  std::string_view currentLine() const noexcept { return {line_, lineLength_}; }

  // The number of the input line where the current line begins, counting
  // from 1: every line end of the input counts, those inside a quoted field
  // of several lines and those of lines passed over as empty too.
  std::int64_t lineNumber() const noexcept { return lineNumber_; }

private:
  // The tokens as views, a null view when there is none: a view comes back
  // in registers, where an optional goes through memory and its caller
  // stalls loading it back right after it was stored.
  std::string_view cutFirstToken();
  std::string_view cutNextToken();
  static std::optional<std::string_view> asOptional(std::string_view token) noexcept {
    if (token.data() == nullptr) return std::nullopt;
    return token;
  }
  enum class LineEnds { Lf, Cr, Undecided };

  bool readLine();
  bool extendLine();
  bool findLineEnd(std::size_t& keep, std::size_t& from, std::size_t& end, std::size_t& next);
  bool refill(std::size_t keep, std::size_t& shift);
  bool refillDecoded();
  // Ends the input at a stream that failed; raises when it went bad.
  void endInput();
  [[noreturn]] void raiseDecodingFailure() const;
  [[noreturn]] void raiseUnclosedQuote(std::size_t fieldLine) const;
  [[noreturn]] void raiseLargestLinePassed(std::int64_t line) const;
  static std::size_t defaultLargestLine() noexcept;
  std::string_view cutQuoted(char quote);
  std::string_view cutUnquoted();
  std::size_t compactQuoted(std::size_t start, std::size_t close, char quote);

  std::unique_ptr<std::istream> ownedStream_;
  std::istream* in_ = nullptr;

  std::vector<char> block_;
  std::size_t blockBegin_ = 0;  // first byte not yet taken into a line
  std::size_t blockEnd_ = 0;    // end of the bytes read into the block
  std::uint64_t bytesRead_ = 0;
  std::size_t largestLine_ = defaultLargestLine();
  bool inputEnded_ = false;
  bool blockHasNul_ = false;  // a NUL among the block's bytes: only then may a line end early
  bool linesEnded_ = false;
  bool atStart_ = true;
  std::unique_ptr<CTextDecoder> decoder_;
  LineEnds lineEnds_ = LineEnds::Lf;
  bool tableRules_ = false;

  char* line_ = nullptr;
  std::size_t lineLength_ = 0;
  std::size_t position_ = 0;
  std::size_t lastLineStart_ = 0;  // in the line: where the input line it ends with begins
  bool lineCutAtNul_ = false;
  std::int64_t linesRead_ = 0;
  std::int64_t lineNumber_ = 0;

  std::string delimiters_;
  std::array<bool, 256> isDelimiter_{};
  int soleDelimiter_ = -1;  // the one delimiter byte when there is one (a table's comma), else -1
  int skippedDelimiters_ = 0;
  bool started_ = false;
  bool doubledQuotes_ = false;
  bool choosingDelimiter_ = false;
  std::string headerDelimiters_;
  char chosenDelimiter_ = ',';
};

// For tests: tokenizers made while it lives hold fields of at most `bytes`,
// as setLargestLine gives one. One at a time.
class CLargestLineOverride {
public:
  explicit CLargestLineOverride(std::size_t bytes);
  ~CLargestLineOverride();
  CLargestLineOverride(const CLargestLineOverride&) = delete;
  CLargestLineOverride& operator=(const CLargestLineOverride&) = delete;
};
