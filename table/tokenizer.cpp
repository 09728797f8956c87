/*
 * Cuts delimited text into tokens inside one reusable buffer. firstToken() and
 * nextTokenAcrossLines() get lines from readLine(), which takes them out of block_ and calls
 * refill() when no line feed is left there; cutNextToken() then moves position_ along the line and
 * hands quoted tokens to cutQuoted(). line_ points into block_, so a refill, which may shift or
 * reallocate the block, ends the life of the current line and its tokens. Until one of those two
 * methods has read a line, nextToken() finds nothing.
 */
#include "table/tokenizer.h"

#include <cassert>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/byte_scan.h"
#include "base/message_excerpt.h"
#include "base/nsp_exception.h"
#include "base/text.h"

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

CTokenizer::CTokenizer(std::istream& in) : in_(&in), block_(kBlockSize) {
  setDelimiters(kDefaultDelimiters);
  checkStreamState(in);
}

CTokenizer::CTokenizer(const std::string& path) : block_(kBlockSize) {
  setDelimiters(kDefaultDelimiters);
  auto file = std::make_unique<std::ifstream>();
  std::error_code ignored;
  // A folder opens as a stream on some systems and then reads as empty.
  if (!std::filesystem::is_directory(path, ignored)) file->open(path, std::ios::binary);
  // A folder was never opened, so its stream still looks good; the fail bit makes
  // checkStreamState() treat it like a file that would not open.
  if (!file->is_open()) file->setstate(std::ios::failbit);
  checkStreamState(*file);
  ownedStream_ = std::move(file);
  in_ = ownedStream_.get();
}

CTokenizer::CTokenizer(Text text) : block_(text.text.begin(), text.text.end()) {
  setDelimiters(kDefaultDelimiters);
  blockEnd_ = block_.size();
  bytesRead_ = block_.size();
  // The whole text is the block already. With the input marked as ended, refill() returns before
  // it touches in_, which stays null here.
  inputEnded_ = true;
  blockHasNul_ = blockEnd_ > 0 && std::memchr(block_.data(), '\0', blockEnd_) != nullptr;
}

CTokenizer::~CTokenizer() = default;

void CTokenizer::setDelimiters(std::string_view delimiters) {
  delimiters_.assign(delimiters);
  isDelimiter_.fill(false);
  for (const char c : delimiters_) isDelimiter_[static_cast<unsigned char>(c)] = true;
  // The byte is kept as 0 to 255, so that -1 is free to mean no delimiter or several.
  soleDelimiter_ = delimiters_.size() == 1 ? static_cast<unsigned char>(delimiters_[0]) : -1;
}

// Moves the unread tail to the front and fills the room behind it: 100 bytes pending at the end of
// a 262144-byte block leave room for 262044 new ones.
bool CTokenizer::refill() {
  if (inputEnded_) return false;
  const std::size_t pending = blockEnd_ - blockBegin_;
  if (blockBegin_ > 0) {
    std::memmove(block_.data(), block_.data() + blockBegin_, pending);
    blockBegin_ = 0;
    blockEnd_ = pending;
  }
  // A line longer than the block: grow it, so that every line is whole.
  if (pending == block_.size()) block_.resize(block_.size() * 2);
  in_->read(block_.data() + blockEnd_, static_cast<std::streamsize>(block_.size() - blockEnd_));
  const auto count = static_cast<std::size_t>(in_->gcount());
  blockEnd_ += count;
  bytesRead_ += count;
  // A short last read sets the stream's fail state, yet its bytes count: this call still returns
  // true and the next one false.
  if (!*in_) inputEnded_ = true;
  // One look over the block spares every line of it a look of its own.
  blockHasNul_ = blockEnd_ > 0 && std::memchr(block_.data(), '\0', blockEnd_) != nullptr;
  return count > 0;
}

bool CTokenizer::readLine() {
  line_ = nullptr;
  lineLength_ = 0;
  position_ = 0;
  if (linesEnded_) return false;

  char* newline = nullptr;
  for (;;) {
    const std::size_t pending = blockEnd_ - blockBegin_;
    if (pending > 0) newline = static_cast<char*>(std::memchr(block_.data() + blockBegin_, '\n', pending));
    if (newline != nullptr) break;
    if (!refill()) {
      // Nothing is pending, so input that ends in a line feed gives no extra empty line after it.
      if (blockBegin_ == blockEnd_) {
        linesEnded_ = true;
        return false;
      }
      break;  // the last line, without a line feed
    }
  }

  char* begin = block_.data() + blockBegin_;
  char* end = newline != nullptr ? newline : block_.data() + blockEnd_;
  blockBegin_ = static_cast<std::size_t>(end - block_.data()) + (newline != nullptr ? 1 : 0);

  if (atStart_) {
    atStart_ = false;
    if (std::string_view(begin, static_cast<std::size_t>(end - begin)).starts_with(kByteOrderMark)) {
      begin += kByteOrderMark.size();
    }
  }
  if (end > begin && end[-1] == '\r') --end;
  if (blockHasNul_) {
    // blockBegin_ is already past the whole line, so the bytes behind the NUL are skipped and not
    // read as another line.
    if (const void* nul = std::memchr(begin, '\0', static_cast<std::size_t>(end - begin))) {
      end = static_cast<char*>(const_cast<void*>(nul));
    }
  }
  line_ = begin;
  lineLength_ = static_cast<std::size_t>(end - begin);
  return true;
}

// Lines that are empty or hold only delimiters are passed over. The test is for a null view, not
// an empty one: an empty quoted field is a token.
std::string_view CTokenizer::cutFirstToken() {
  started_ = true;
  while (readLine()) {
    const std::string_view token = cutNextToken();
    if (token.data() != nullptr) return token;
  }
  return {};
}

// In "a,,b" the first token ends at index 1 and position_ becomes 2; the next call skips the comma
// there, sets skippedDelimiters_ to 1 and returns "b". The count is thus the number of empty
// fields in between.
std::string_view CTokenizer::cutNextToken() {
  skippedDelimiters_ = 0;
  while (position_ < lineLength_ && isDelimiter_[static_cast<unsigned char>(line_[position_])]) {
    ++position_;
    ++skippedDelimiters_;
  }
  if (position_ >= lineLength_) return {};

  const char first = line_[position_];
  // Only a quote at the start of a token opens a quoted one; further in it is an ordinary byte.
  if (first == '"' || first == '\'') return cutQuoted(first);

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

// Closes the gaps of doubled quotes in place, write never overtaking read. With doubling on,
// "a""b" keeps a, writes one quote at index 2, moves b from index 4 to 3 and returns the three
// bytes from index 1.
std::string_view CTokenizer::cutQuoted(char quote) {
  const std::size_t start = position_ + 1;
  std::size_t read = start;
  std::size_t write = start;
  for (;;) {
    const auto* found = static_cast<const char*>(std::memchr(line_ + read, quote, lineLength_ - read));
    if (found == nullptr) {
      throw nsp_exception("No closing quotation mark in the line: " +
                          messageExcerpt(std::string_view(line_, lineLength_)));
    }
    const auto at = static_cast<std::size_t>(found - line_);
    if (write != read) std::memmove(line_ + write, line_ + read, at - read);
    write += at - read;
    if (doubledQuotes_ && at + 1 < lineLength_ && line_[at + 1] == quote) {
      line_[write++] = quote;
      read = at + 2;
      continue;
    }
    // The closing quote and the byte after it (normally the delimiter) are
    // both consumed, also after an empty quoted field, so that every field
    // takes the delimiter that follows it.
    position_ = at + 2;
    return std::string_view(line_ + start, write - start);
  }
}

std::optional<std::string_view> CTokenizer::nextTokenAcrossLines() {
  if (!started_) return firstToken();
  for (;;) {
    if (auto token = nextToken()) return token;
    if (!readLine()) return std::nullopt;
  }
}
