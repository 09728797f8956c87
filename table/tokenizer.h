#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // Splits `text`, copied in.
  struct Text {
    std::string_view text;
  };
  explicit CTokenizer(Text text);
  ~CTokenizer();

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

  // Bytes of the input consumed so far, up to the end of the current line.
  std::uint64_t bytesConsumed() const noexcept { return bytesRead_ - (blockEnd_ - blockBegin_); }

  // The current line as read (without its line end).
  std::string_view currentLine() const noexcept { return {line_, lineLength_}; }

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
  bool readLine();
  bool refill();
  std::string_view cutQuoted(char quote);

  std::unique_ptr<std::istream> ownedStream_;
  std::istream* in_ = nullptr;

  std::vector<char> block_;
  std::size_t blockBegin_ = 0;  // first byte not yet taken into a line
  std::size_t blockEnd_ = 0;    // end of the bytes read into the block
  std::uint64_t bytesRead_ = 0;
  bool inputEnded_ = false;
  bool blockHasNul_ = false;  // a NUL among the block's bytes: only then may a line end early
  bool linesEnded_ = false;
  bool atStart_ = true;

  char* line_ = nullptr;
  std::size_t lineLength_ = 0;
  std::size_t position_ = 0;

  std::string delimiters_;
  std::array<bool, 256> isDelimiter_{};
  int soleDelimiter_ = -1;  // the one delimiter byte when there is one (a table's comma), else -1
  int skippedDelimiters_ = 0;
  bool started_ = false;
  bool doubledQuotes_ = false;
};
