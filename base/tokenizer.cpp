#include "base/tokenizer.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "base/byte_scan.h"
#include "base/file_input_stream.h"
#include "base/message_excerpt.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/utf8.h"

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::atomic<std::size_t> overriddenLargestLine{0};

// The first CR or line feed from `from` on, or `end`.
const char* findLineBreak(const char* from, const char* end) noexcept {
  return findFirst(
      from, end, [](std::uint64_t word) { return bytesEqual(word, '\r') | bytesEqual(word, '\n'); },
      [](char c) { return c == '\r' || c == '\n'; });
}

// Where the apostrophe opening a table field at `open` is closed: at the
// first apostrophe not doubled, when a delimiter or the line's end follows
// it. npos otherwise, and the field is then read as written: spreadsheets
// write names such as 's-Hertogenbosch unquoted, and a quote that does not
// end its field is a word's apostrophe.
template <typename IsDelimiter>
std::size_t closingApostrophe(std::string_view line, std::size_t open, bool doubledQuotes, IsDelimiter isDelimiter) {
  for (std::size_t at = line.find('\'', open + 1); at != std::string_view::npos; at = line.find('\'', at + 2)) {
    if (at + 1 == line.size() || isDelimiter(line[at + 1])) return at;
    if (!doubledQuotes || line[at + 1] != '\'') return std::string_view::npos;
  }
  return std::string_view::npos;
}

}  // namespace

CTokenizer::CTokenizer(std::istream& in) : in_(&in), block_(kBlockSize) {
  setDelimiters(kDefaultDelimiters);
  checkStreamState(in);
}

CTokenizer::CTokenizer(const std::string& path) : block_(kBlockSize) {
  setDelimiters(kDefaultDelimiters);
  std::error_code ignored;
  // A folder opens on some systems and then reads as empty, or not at all.
  if (std::filesystem::is_directory(path, ignored)) throw nsp_exception(std::string(kCouldNotOpenText));
  auto file = std::make_unique<CFileInputStream>(path);
  checkStreamState(*file);
  ownedStream_ = std::move(file);
  in_ = ownedStream_.get();
}

CTokenizer::CTokenizer(std::unique_ptr<std::istream> in)
    : ownedStream_(std::move(in)), in_(ownedStream_.get()), block_(kBlockSize) {
  setDelimiters(kDefaultDelimiters);
  checkStreamState(*in_);
}

CTokenizer::CTokenizer(std::unique_ptr<std::istream> in, std::vector<char> block)
    : ownedStream_(std::move(in)), in_(ownedStream_.get()), block_(std::move(block)) {
  if (block_.size() < kBlockSize) block_.resize(kBlockSize);
  setDelimiters(kDefaultDelimiters);
  checkStreamState(*in_);
}

// Read like any stream, so that a text takes the same road as a file.
CTokenizer::CTokenizer(Text text)
    : ownedStream_(std::make_unique<std::istringstream>(std::string(text.text))),
      in_(ownedStream_.get()),
      block_(kBlockSize) {
  setDelimiters(kDefaultDelimiters);
}

CTokenizer::~CTokenizer() = default;

void CTokenizer::setDelimiters(std::string_view delimiters) {
  delimiters_.assign(delimiters);
  isDelimiter_.fill(false);
  for (const char c : delimiters_) isDelimiter_[static_cast<unsigned char>(c)] = true;
  soleDelimiter_ = delimiters_.size() == 1 ? static_cast<unsigned char>(delimiters_[0]) : -1;
}

void CTokenizer::readAsTable(TextEncoding encoding) {
  assert(linesRead_ == 0 && bytesRead_ == 0 && "table rules are set before the first read");
  tableRules_ = true;
  doubledQuotes_ = true;
  lineEnds_ = LineEnds::Undecided;
  decoder_ = encoding == TextEncoding::Bytes ? nullptr : std::make_unique<CTextDecoder>(encoding);
}

void CTokenizer::readAsTableRows(char delimiter) {
  readAsTable(TextEncoding::Bytes);
  lineEnds_ = LineEnds::Lf;
  atStart_ = false;
  setDelimiters(std::string_view(&delimiter, 1));
}

void CTokenizer::chooseDelimiterFromHeader(std::string_view headerDelimiters) {
  choosingDelimiter_ = true;
  headerDelimiters_.assign(headerDelimiters);
}

char CTokenizer::headerDelimiter(std::string_view line) noexcept {
  std::int64_t commas = 0;
  std::int64_t semicolons = 0;
  std::int64_t tabs = 0;
  bool fieldStart = true;
  // A line of blanks and tabs alone is one name, as under the comma.
  if (line.find_first_not_of(" \t") == std::string_view::npos) return ',';
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ',' || c == ';' || c == '\t') {
      commas += c == ',';
      semicolons += c == ';';
      tabs += c == '\t';
      fieldStart = true;
      continue;
    }
    if (fieldStart && c == '\'') {
      const std::size_t close =
          closingApostrophe(line, i, true, [](char d) { return d == ',' || d == ';' || d == '\t'; });
      if (close != std::string_view::npos) i = close;
    } else if (fieldStart && c == '"') {
      // A quoted field: up to its closing quote, doubled quotes inside it.
      for (++i; i < line.size(); ++i) {
        if (line[i] != c) continue;
        if (i + 1 < line.size() && line[i + 1] == c) {
          ++i;
          continue;
        }
        break;
      }
    }
    fieldStart = false;
  }
  if (commas > 0 || (semicolons == 0 && tabs == 0)) return ',';
  return tabs > semicolons ? '\t' : ';';
}

bool CTokenizer::refill(std::size_t keep, std::size_t& shift) {
  shift = 0;
  if (inputEnded_) return false;
  const std::size_t pending = blockEnd_ - keep;
  if (keep > 0) {
    std::memmove(block_.data(), block_.data() + keep, pending);
    shift = keep;
    blockBegin_ -= keep;
    blockEnd_ = pending;
  }
  // A line longer than the block: grow it, so that every line is whole.
  if (pending == block_.size()) block_.resize(block_.size() * 2);
  if (decoder_ != nullptr) return refillDecoded();
  in_->read(block_.data() + blockEnd_, static_cast<std::streamsize>(block_.size() - blockEnd_));
  const auto count = static_cast<std::size_t>(in_->gcount());
  blockEnd_ += count;
  bytesRead_ += count;
  if (!*in_) endInput();
  // One look over the block spares every line of it a look of its own.
  blockHasNul_ = blockEnd_ > 0 && std::memchr(block_.data(), '\0', blockEnd_) != nullptr;
  return count > 0;
}

// A stream that went bad lost part of the file: a bad disk does not pass
// for the file's end.
void CTokenizer::endInput() {
  if (in_->bad()) throw nsp_exception(std::string(kCouldNotOpenText));
  inputEnded_ = true;
}

bool CTokenizer::refillDecoded() {
  const std::size_t before = blockEnd_;
  // Until some text comes of it: a read may end inside a character.
  while (blockEnd_ == before && !inputEnded_) {
    if (block_.size() - blockEnd_ < 8) block_.resize(block_.size() * 2);
    const std::size_t at = blockEnd_ + decoder_->takeHeld(block_.data() + blockEnd_);
    // A read of at most a block: its text, up to three times as long where
    // it is converted, then fits a block grown once, not again and again.
    in_->read(block_.data() + at, static_cast<std::streamsize>(std::min(block_.size() - at, kBlockSize)));
    const auto count = static_cast<std::size_t>(in_->gcount());
    if (!*in_) endInput();
    blockEnd_ = decoder_->decode(block_, blockEnd_, at + count, inputEnded_);
    if (decoder_->failure() != CTextDecoder::Failure::None) inputEnded_ = true;
  }
  bytesRead_ += blockEnd_ - before;
  blockHasNul_ = blockEnd_ > 0 && std::memchr(block_.data(), '\0', blockEnd_) != nullptr;
  return blockEnd_ > before;
}

void CTokenizer::raiseDecodingFailure() const {
  const std::string line = intToText(linesRead_ + 1);
  switch (decoder_->failure()) {
    case CTextDecoder::Failure::InvalidUtf8: throw nsp_exception("Invalid UTF-8 in line " + line);
    case CTextDecoder::Failure::OddUtf16:
      throw nsp_exception("Invalid UTF-16 in line " + line + ": an odd number of bytes");
    case CTextDecoder::Failure::LoneSurrogate:
    case CTextDecoder::Failure::None: break;
  }
  throw nsp_exception("Invalid UTF-16 in line " + line + ": a lone surrogate");
}

// The input line that starts at `from`: `end` gets where its text ends, `next`
// where the line after it starts. Reads on as needed, keeping the bytes from
// `keep` on; the three offsets follow the bytes when they move. False when
// the input holds nothing from `from` on.
bool CTokenizer::findLineEnd(std::size_t& keep, std::size_t& from, std::size_t& end, std::size_t& next) {
  std::size_t searched = from;  // no line end before this
  for (;;) {
    const char* const data = block_.data();
    if (lineEnds_ == LineEnds::Lf) {
      if (blockEnd_ > searched) {
        if (const void* feed = std::memchr(data + searched, '\n', blockEnd_ - searched)) {
          next = static_cast<std::size_t>(static_cast<const char*>(feed) - data) + 1;
          end = next - 1;
          if (end > from && data[end - 1] == '\r') --end;
          return true;
        }
      }
      searched = blockEnd_;
    } else {
      const char* found = findLineBreak(data + searched, data + blockEnd_);
      const auto at = static_cast<std::size_t>(found - data);
      // A CR at the end of what was read may be the first half of CR LF.
      if (at < blockEnd_ && (data[at] == '\n' || at + 1 < blockEnd_ || inputEnded_)) {
        const bool crLf = data[at] == '\r' && at + 1 < blockEnd_ && data[at + 1] == '\n';
        if (lineEnds_ == LineEnds::Undecided) lineEnds_ = data[at] == '\r' && !crLf ? LineEnds::Cr : LineEnds::Lf;
        if (lineEnds_ == LineEnds::Lf && !crLf && data[at] == '\r') {
          searched = at;
          continue;  // decided just now: in an LF table a lone CR stays in its line
        }
        end = at;
        next = at + (crLf ? 2 : 1);
        return true;
      }
      searched = at;  // the end, or a CR waiting for the byte after it
    }
    // A line that runs on (keep before from) is the current row's.
    if (blockEnd_ - keep > largestLine_) raiseLargestLinePassed(keep == from ? linesRead_ + 1 : lineNumber_);
    std::size_t shift = 0;
    const bool more = refill(keep, shift);
    keep -= shift;
    from -= shift;
    searched -= shift;
    if (!more) {
      if (decoder_ != nullptr && decoder_->failure() != CTextDecoder::Failure::None) raiseDecodingFailure();
      if (from == blockEnd_) return false;
      // The last line, without a line end.
      end = next = blockEnd_;
      if (lineEnds_ != LineEnds::Cr && end > from && block_[end - 1] == '\r') --end;
      return true;
    }
  }
}

std::size_t CTokenizer::defaultLargestLine() noexcept {
  const std::size_t overridden = overriddenLargestLine.load(std::memory_order_relaxed);
  return overridden != 0 ? overridden : kLargestLine;
}

void CTokenizer::countLinesFrom(std::int64_t linesBefore) noexcept {
  assert(bytesRead_ == 0 && "lines are counted from before the first read");
  linesRead_ = linesBefore;
}

CLargestLineOverride::CLargestLineOverride(std::size_t bytes) {
  overriddenLargestLine = std::max<std::size_t>(1, bytes);
}

CLargestLineOverride::~CLargestLineOverride() { overriddenLargestLine = 0; }

void CTokenizer::raiseLargestLinePassed(std::int64_t line) const {
  throw nsp_exception("Line " + intToText(line) + " holds a field of more than " +
                      intToText(static_cast<std::int64_t>(largestLine_)) + " bytes");
}

bool CTokenizer::readLine() {
  line_ = nullptr;
  lineLength_ = 0;
  position_ = 0;
  lastLineStart_ = 0;
  lineCutAtNul_ = false;
  if (linesEnded_) return false;

  std::size_t from = blockBegin_;
  std::size_t end;
  std::size_t next;
  // Most lines end in the block read already: found here, at memchr's speed.
  const void* feed = nullptr;
  if (lineEnds_ == LineEnds::Lf && blockEnd_ > from) feed = std::memchr(block_.data() + from, '\n', blockEnd_ - from);
  if (feed != nullptr) {
    next = static_cast<std::size_t>(static_cast<const char*>(feed) - block_.data()) + 1;
    end = next - 1;
    if (end > from && block_[end - 1] == '\r') --end;
  } else {
    std::size_t keep = from;
    if (!findLineEnd(keep, from, end, next)) {
      linesEnded_ = true;
      return false;
    }
  }
  if (end - from > largestLine_) raiseLargestLinePassed(linesRead_ + 1);
  blockBegin_ = next;
  lineNumber_ = ++linesRead_;

  char* begin = block_.data() + from;
  char* stop = block_.data() + end;
  if (atStart_) {
    atStart_ = false;
    if (std::string_view(begin, static_cast<std::size_t>(stop - begin)).starts_with(kByteOrderMark)) {
      begin += kByteOrderMark.size();
    }
  }
  if (blockHasNul_) {
    if (const void* nul = std::memchr(begin, '\0', static_cast<std::size_t>(stop - begin))) {
      stop = static_cast<char*>(const_cast<void*>(nul));
      lineCutAtNul_ = true;
    }
  }
  line_ = begin;
  lineLength_ = static_cast<std::size_t>(stop - begin);
  return true;
}

// The next input line joins the current line, its line end between them.
bool CTokenizer::extendLine() {
  std::size_t keep = static_cast<std::size_t>(line_ - block_.data());
  std::size_t from = blockBegin_;
  std::size_t end = 0;
  std::size_t next = 0;
  if (!findLineEnd(keep, from, end, next)) return false;
  if (end - keep > largestLine_) raiseLargestLinePassed(lineNumber_);
  blockBegin_ = next;
  ++linesRead_;
  line_ = block_.data() + keep;
  if (blockHasNul_) {
    if (const void* nul = std::memchr(block_.data() + from, '\0', end - from)) {
      end = static_cast<std::size_t>(static_cast<const char*>(nul) - block_.data());
      lineCutAtNul_ = true;
    }
  }
  lastLineStart_ = from - keep;
  lineLength_ = end - keep;
  return true;
}

std::string_view CTokenizer::cutFirstToken() {
  started_ = true;
  while (readLine()) {
    if (choosingDelimiter_) {
      chosenDelimiter_ = headerDelimiter(currentLine());
      std::string delimiters = headerDelimiters_;
      if (delimiters.find(chosenDelimiter_) == std::string::npos) delimiters.push_back(chosenDelimiter_);
      setDelimiters(delimiters);
    }
    const std::string_view token = cutNextToken();
    if (token.data() != nullptr) {
      choosingDelimiter_ = false;
      return token;
    }
  }
  return {};
}

std::string_view CTokenizer::cutNextToken() {
  skippedDelimiters_ = 0;
  while (position_ < lineLength_ && isDelimiter_[static_cast<unsigned char>(line_[position_])]) {
    ++position_;
    ++skippedDelimiters_;
  }
  if (position_ >= lineLength_) return {};

  const char first = line_[position_];
  if (first == '"') return cutQuoted(first);
  if (first == '\'') {
    const auto isDelimiter = [this](char c) { return isDelimiter_[static_cast<unsigned char>(c)]; };
    if (!tableRules_ ||
        closingApostrophe(currentLine(), position_, doubledQuotes_, isDelimiter) != std::string_view::npos) {
      return cutQuoted(first);
    }
  }
  return cutUnquoted();
}

std::string_view CTokenizer::cutUnquoted() {
  const std::size_t start = position_;
  const auto isDelimiter = [this](char c) { return isDelimiter_[static_cast<unsigned char>(c)]; };
  const char* end;
  if (soleDelimiter_ >= 0) {
    const char delimiter = static_cast<char>(soleDelimiter_);
    end = findFirst(
        line_ + start, line_ + lineLength_, [delimiter](std::uint64_t word) { return bytesEqual(word, delimiter); },
        isDelimiter);
  } else {
    end = line_ + start;
    while (end < line_ + lineLength_ && !isDelimiter(*end)) ++end;
  }
  position_ = static_cast<std::size_t>(end - line_) + 1;  // past the delimiter that ended the token
  return std::string_view(line_ + start, static_cast<std::size_t>(end - line_) - start);
}

// The closing quote is found first and the field rewritten only when it
// holds a doubled quote or a line end: most quoted fields are left in place.
std::string_view CTokenizer::cutQuoted(char quote) {
  const std::size_t start = position_ + 1;
  const std::size_t fieldLine = lastLineStart_;
  // Only double quotes run over lines: an apostrophe opening a cell is as
  // often a word's as a quote's.
  const bool spansLines = tableRules_ && quote == '"';
  bool rewrite = false;
  std::size_t read = start;
  for (;;) {
    const auto* found = static_cast<const char*>(std::memchr(line_ + read, quote, lineLength_ - read));
    if (found == nullptr) {
      read = lineLength_;
      if (!spansLines || lineCutAtNul_) raiseUnclosedQuote(std::string::npos);
      if (!extendLine()) raiseUnclosedQuote(fieldLine);
      rewrite = true;
      continue;
    }
    const auto at = static_cast<std::size_t>(found - line_);
    if (doubledQuotes_ && at + 1 < lineLength_ && line_[at + 1] == quote) {
      rewrite = true;
      read = at + 2;
      continue;
    }
    // The closing quote and the character after it (normally the delimiter)
    // are both consumed, also after an empty quoted field, so that every
    // field takes the delimiter that follows it. Text is UTF-8: a character
    // there may be several bytes, which go together.
    position_ = at + 2;
    if (position_ <= lineLength_ && static_cast<unsigned char>(line_[at + 1]) >= 0x80) {
      const int length =
          utf8SequenceLength(reinterpret_cast<const unsigned char*>(line_ + at + 1), lineLength_ - at - 1);
      if (length > 1) position_ = at + 1 + static_cast<std::size_t>(length);
    }
    if (!rewrite) return std::string_view(line_ + start, at - start);
    return std::string_view(line_ + start, compactQuoted(start, at, quote));
  }
}

// Rewrites the field's text in place: each doubled quote as one, each line
// end as a line feed. Answers its length.
std::size_t CTokenizer::compactQuoted(std::size_t start, std::size_t close, char quote) {
  std::size_t write = start;
  for (std::size_t read = start; read < close; ++read) {
    char c = line_[read];
    const bool feedFollows = read + 1 < close && line_[read + 1] == '\n';
    if (c == quote) {
      ++read;  // only doubled quotes stand inside the field
    } else if (c == '\r' && (lineEnds_ == LineEnds::Cr || feedFollows)) {
      c = '\n';
      if (feedFollows) ++read;
    }
    line_[write++] = c;
  }
  return write - start;
}

// "No closing quotation mark in the line: " and the line: the whole current
// line, or for a field over several lines the input line where it began
// (`fieldLine`, its start in the current line).
void CTokenizer::raiseUnclosedQuote(std::size_t fieldLine) const {
  std::string_view line = currentLine();
  if (fieldLine != std::string::npos) {
    line.remove_prefix(fieldLine);
    const std::size_t lineEnd = lineEnds_ == LineEnds::Lf ? line.find('\n') : line.find_first_of("\r\n");
    if (lineEnd != std::string_view::npos) {
      line = line.substr(0, lineEnd);
      if (lineEnds_ == LineEnds::Lf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
  }
  throw nsp_exception("No closing quotation mark in the line: " + messageExcerpt(line));
}

std::optional<std::string_view> CTokenizer::nextTokenAcrossLines() {
  if (!started_) return firstToken();
  for (;;) {
    if (auto token = nextToken()) return token;
    if (!readLine()) return std::nullopt;
  }
}
