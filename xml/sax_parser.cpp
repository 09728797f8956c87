#include "xml/sax_parser.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <istream>
#include <optional>
#include <streambuf>
#include <vector>

#include "base/byte_scan.h"
#include "base/file_input_stream.h"
#include "base/message_excerpt.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/tokenizer.h"
#include "base/utf8.h"

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::string_view kTagDelimiters = "= /";
constexpr std::string_view kCouldNotParseElement = "Could not parse the element: ";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads a file's bytes as a text-mode stream would on any platform: each
// CR LF pair arrives as one line feed. Works block by block; a CR at the end
// of a block waits for the next one to see whether a line feed follows.
class CTextModeBuffer : public std::streambuf {
public:
  explicit CTextModeBuffer(std::streambuf& source) : source_(source), buffer_(kBlockSize) {}

protected:
  int_type underflow() override {
    while (gptr() == egptr()) {
      if (!fill()) return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
  }

private:
  bool fill() {
    std::size_t size = heldCr_ ? 1 : 0;
    if (heldCr_) buffer_[0] = '\r';
    const std::streamsize count =
        ended_ ? 0 : source_.sgetn(buffer_.data() + size, static_cast<std::streamsize>(buffer_.size() - size));
    if (count <= 0) ended_ = true;
    size += count > 0 ? static_cast<std::size_t>(count) : 0;
    heldCr_ = false;
    if (size == 0) return false;
    char* const begin = buffer_.data();
    char* end = begin + size;
    if (!ended_ && end[-1] == '\r') {
      heldCr_ = true;
      --end;
    }
    char* write = begin;
    for (char* read = begin; read < end;) {
      char* cr = static_cast<char*>(std::memchr(read, '\r', static_cast<std::size_t>(end - read)));
      char* stop = cr != nullptr ? cr : end;
      if (write != read) std::memmove(write, read, static_cast<std::size_t>(stop - read));
      write += stop - read;
      if (cr == nullptr) break;
      read = cr + 1;
      if (read == end || *read != '\n') *write++ = '\r';  // a lone CR stays
    }
    setg(begin, begin, write);
    return true;
  }

  std::streambuf& source_;
  std::vector<char> buffer_;
  bool heldCr_ = false;
  bool ended_ = false;
};

// A stretch of the input, by its positions in the whole input.
struct CSpan {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// The parser's reading side: a block of the input that slides forward and
// grows when one tag or text run does not fit, so that every tag and text
// run is one contiguous view without a copy.
class CSaxInput {
public:
  explicit CSaxInput(std::istream& in) : in_(in), block_(kBlockSize) {}

  // Reads up to `terminator`, which is consumed and not part of `span`.
  // Answers false when the input ended first; `span` then runs to its end.
  bool readUntil(char terminator, CSpan& span) {
    span.begin = absolute(position_);
    std::uint64_t searchFrom = span.begin;
    for (;;) {
      const std::size_t from = relative(searchFrom);
      if (const void* found = std::memchr(block_.data() + from, terminator, end_ - from)) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - block_.data());
        span.end = absolute(at);
        position_ = at + 1;
        return true;
      }
      searchFrom = absolute(end_);
      if (!refill()) {
        span.end = absolute(end_);
        position_ = end_;
        return false;
      }
    }
  }

  // The bytes of `span`; valid until the next readUntil after keepFromHere.
  std::string_view view(const CSpan& span) const {
    return {block_.data() + relative(span.begin), static_cast<std::size_t>(span.end - span.begin)};
  }

  // The bytes read but not yet consumed.
  std::string_view ahead() const noexcept { return {block_.data() + position_, end_ - position_}; }

  // Bytes before the current position may be dropped from now on.
  void keepFromHere() noexcept { kept_ = absolute(position_); }

  // Whether the input read so far may hold a byte outside a valid UTF-8
  // sequence. Each block is looked over once as it arrives, so that in the
  // usual document no tag needs a look of its own.
  bool mayHoldStrayBytes() const noexcept { return stray_; }

private:
  std::uint64_t absolute(std::size_t index) const noexcept { return blockStart_ + index; }
  std::size_t relative(std::uint64_t position) const noexcept {
    assert(position >= blockStart_);
    return static_cast<std::size_t>(position - blockStart_);
  }

  bool refill() {
    if (ended_) return false;
    const std::size_t keep = relative(kept_);
    if (keep > 0) {
      std::memmove(block_.data(), block_.data() + keep, end_ - keep);
      blockStart_ += keep;
      position_ -= keep;
      end_ -= keep;
    }
    if (end_ == block_.size()) block_.resize(block_.size() * 2);
    in_.read(block_.data() + end_, static_cast<std::streamsize>(block_.size() - end_));
    // A read the disk fails is no end of the document.
    if (in_.bad()) throw nsp_exception(std::string(kCouldNotOpenText));
    const auto count = static_cast<std::size_t>(in_.gcount());
    end_ += count;
    if (!in_) ended_ = true;
    lookForStrayBytes();
    return count > 0;
  }

  void lookForStrayBytes() noexcept {
    if (stray_) return;
    // A character cut by the block's end is looked at again with the rest.
    const std::size_t from = checked_ > blockStart_ ? relative(checked_) : 0;
    bool truncated = false;
    const std::size_t valid = from + validUtf8Length({block_.data() + from, end_ - from}, &truncated);
    if (valid < end_ && !(truncated && !ended_)) stray_ = true;
    checked_ = absolute(valid);
  }

  std::istream& in_;
  std::vector<char> block_;
  std::uint64_t blockStart_ = 0;  // input position of block_[0]
  std::uint64_t kept_ = 0;        // first input position that must stay in the block
  std::size_t position_ = 0;      // next byte to read, in the block
  std::size_t end_ = 0;           // end of the bytes read into the block
  bool ended_ = false;
  std::uint64_t checked_ = 0;  // the input before it is valid UTF-8
  bool stray_ = false;
};

constexpr std::array<bool, 256> kIsTagDelimiter = [] {
  std::array<bool, 256> table{};
  for (const char c : kTagDelimiters) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// Splits a start tag exactly as CTokenizer over the tag's text would with the
// delimiters "= /", taking every token with nextTokenAcrossLines, but over
// views of the tag: nothing is copied or allocated per tag.
class CTagSplitter {
public:
  explicit CTagSplitter(std::string_view tag) : tag_(tag), rest_(tag.data()), end_(tag.data() + tag.size()) {
    if (tag.starts_with(kByteOrderMark)) rest_ += kByteOrderMark.size();
  }

  // The next token into `token`; false at the end of the tag. (A flag and an
  // out-parameter rather than an optional: this runs for every token of every
  // tag, and the optional came back through memory. Inlined into the loop over
  // a tag's tokens, so that the position stays in a register between them.)
  [[gnu::always_inline]] bool next(std::string_view& token) {
    for (;;) {
      if (nextInLine(token)) return true;
      if (!nextLine()) return false;
    }
  }

private:
  bool nextLine() {
    if (rest_ == end_) return false;
    const auto* feed = static_cast<const char*>(std::memchr(rest_, '\n', static_cast<std::size_t>(end_ - rest_)));
    position_ = rest_;
    lineEnd_ = feed != nullptr ? feed : end_;
    rest_ = feed != nullptr ? feed + 1 : end_;
    if (lineEnd_ > position_ && lineEnd_[-1] == '\r') --lineEnd_;
    if (const void* nul = std::memchr(position_, '\0', static_cast<std::size_t>(lineEnd_ - position_))) {
      lineEnd_ = static_cast<const char*>(nul);
    }
    return true;
  }

  [[gnu::always_inline]] bool nextInLine(std::string_view& token) {
    const char* at = position_;
    while (at < lineEnd_ && isDelimiter(*at)) ++at;
    position_ = at;
    if (at == lineEnd_) return false;
    const char first = *at;
    if (first == '"' || first == '\'') {
      const char* close = findFirst(
          at + 1, lineEnd_, [first](std::uint64_t word) { return bytesEqual(word, first); },
          [first](char c) { return c == first; });
      if (close == lineEnd_) raiseUnclosedQuote();
      token = std::string_view(at + 1, static_cast<std::size_t>(close - at - 1));
      // The closing quote and the character after it go, within the line.
      std::size_t after = 1;
      if (lineEnd_ - close > 1 && static_cast<unsigned char>(close[1]) >= 0x80) {
        const int length = utf8SequenceLength(reinterpret_cast<const unsigned char*>(close + 1),
                                              static_cast<std::size_t>(lineEnd_ - close - 1));
        if (length > 1) after = static_cast<std::size_t>(length);
      }
      position_ = static_cast<std::size_t>(lineEnd_ - close) > after + 1 ? close + 1 + after : lineEnd_;
      return true;
    }
    const char* stop = findFirst(
        at, lineEnd_,
        [](std::uint64_t word) {
          static_assert(kTagDelimiters == "= /");
          return bytesEqual(word, '=') | bytesEqual(word, ' ') | bytesEqual(word, '/');
        },
        [](char c) { return isDelimiter(c); });
    token = std::string_view(at, static_cast<std::size_t>(stop - at));
    position_ = stop < lineEnd_ ? stop + 1 : lineEnd_;
    return true;
  }

  static bool isDelimiter(char c) noexcept { return kIsTagDelimiter[static_cast<unsigned char>(c)]; }

  // The tokenizer owns the message for an open quote: it splits the tag again
  // and raises it, the same tokens coming before it.
  [[noreturn]] void raiseUnclosedQuote() const {
    CTokenizer tokenizer(CTokenizer::Text{tag_});
    tokenizer.setDelimiters(kTagDelimiters);
    while (tokenizer.nextTokenAcrossLines()) {}
    assert(false && "the tokenizer splits tags as CTagSplitter does");
    std::terminate();
  }

  std::string_view tag_;
  const char* rest_;  // the lines after the current one
  const char* end_;
  const char* position_ = nullptr;  // in the current line
  const char* lineEnd_ = nullptr;
};

bool isHexDigit(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) noexcept {
  if (c <= '9') return c - '0';
  return toLowerAscii(c) - 'a' + 10;
}

// The code point of a character reference's name ("#x" and hexadecimal
// digits, or "#" and decimal digits); none when the name is not one. A value
// beyond any code point comes back as one beyond, not wrapped around.
std::optional<std::uint64_t> referenceValue(std::string_view name) noexcept {
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  constexpr std::uint64_t kBeyond = 0x110000;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (hex ? !isHexDigit(c) : (c < '0' || c > '9')) return std::nullopt;
    value = std::min(kBeyond, value * (hex ? 16 : 10) + static_cast<std::uint64_t>(hex ? hexValue(c) : c - '0'));
  }
  return value;
}

// The byte of a reference "&#xHH;" (two digits, 0x80 to 0xFF) starting at
// `at`, the earlier writer's form for each byte of a character; -1 when none
// starts there.
int byteReferenceAt(std::string_view raw, std::size_t at) noexcept {
  if (raw.size() - at < 6 || raw.compare(at, 3, "&#x") != 0 || raw[at + 5] != ';') return -1;
  if (!isHexDigit(raw[at + 3]) || !isHexDigit(raw[at + 4])) return -1;
  const int value = 16 * hexValue(raw[at + 3]) + hexValue(raw[at + 4]);
  return value >= 0x80 ? value : -1;
}

// A run of the earlier writer's byte references from `at` on that together
// make one valid UTF-8 sequence: its bytes go to `out` and the answer is the
// run's length in `raw`; 0 when the references there make no such run.
std::size_t appendByteRun(std::string_view raw, std::size_t at, std::string& out) {
  unsigned char bytes[4];
  const int lead = byteReferenceAt(raw, at);
  if (lead < 0xC2) return 0;
  const int length = lead <= 0xDF ? 2 : lead <= 0xEF ? 3 : 4;
  for (int i = 0; i < length; ++i) {
    const int byte = byteReferenceAt(raw, at + 6 * static_cast<std::size_t>(i));
    if (byte < 0) return 0;
    bytes[i] = static_cast<unsigned char>(byte);
  }
  if (utf8SequenceLength(bytes, static_cast<std::size_t>(length)) != length) return 0;
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  return 6 * static_cast<std::size_t>(length);
}

std::optional<char> decodeNamedEntity(std::string_view name) noexcept {
  if (name.starts_with("lt")) return '<';
  if (name.starts_with("gt")) return '>';
  if (name.starts_with("amp")) return '&';
  if (name.starts_with("quot")) return '"';
  if (name.starts_with("apos")) return '\'';
  return std::nullopt;
}

// The text with its entities and character references decoded. An entity's
// name runs from an "&" to the next ";" with no other "&" between, and a
// decoded "&" does not start another. A reference becomes its code point in
// UTF-8; one to a code point no document may hold (0, a surrogate, above
// 0x10FFFF) stays as written. Texts without "&" come back as they are,
// with nothing copied.
std::string_view decodeEntities(std::string_view raw, std::string& scratch) {
  if (raw.find('&') == std::string_view::npos) return raw;
  scratch.clear();
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t amp = raw.find('&', at);
    if (amp == std::string_view::npos) {
      scratch.append(raw, at, std::string_view::npos);
      break;
    }
    scratch.append(raw, at, amp - at);
    const std::size_t stop = raw.find_first_of("&;", amp + 1);
    if (stop == std::string_view::npos || raw[stop] == '&') {
      scratch.push_back('&');
      at = amp + 1;
      continue;
    }
    const std::string_view name = raw.substr(amp + 1, stop - amp - 1);
    at = stop + 1;
    if (const std::optional<char> named = decodeNamedEntity(name)) {
      scratch.push_back(*named);
      continue;
    }
    if (const std::size_t run = appendByteRun(raw, amp, scratch); run > 0) {
      at = amp + run;
      continue;
    }
    if (const std::optional<std::uint64_t> value = referenceValue(name); value && isReferableCodePoint(*value)) {
      appendUtf8(scratch, static_cast<char32_t>(*value));
      continue;
    }
    scratch.append(raw, amp, stop + 1 - amp);
  }
  return scratch;
}

// A name, value or text as the model holds it: bytes outside UTF-8 (a
// document saved by hand in a single-byte code page) as their Windows-1252
// characters, then its entities decoded. `stray`: whether the tag or text it
// comes from is not valid UTF-8 (looked at once for all of its parts).
std::string_view decodeModelText(std::string_view raw, bool stray, std::string& converted, std::string& scratch) {
  if (stray && !isValidUtf8(raw)) {
    converted.clear();
    appendStrayBytesAsUtf8(converted, raw);
    raw = converted;
  }
  return decodeEntities(raw, scratch);
}

}  // namespace

void CSaxParser::parseFile(const std::string& path) {
  std::error_code ignored;
  // A folder opens as a stream on some systems and then reads as empty.
  if (std::filesystem::is_directory(path, ignored)) throw nsp_exception(std::string(kCouldNotOpenText));
  CFileInputStream file(path);
  checkStreamState(file);
  CTextModeBuffer text(*file.rdbuf());
  std::istream textStream(&text);
  try {
    parse(textStream);
  } catch (const nsp_exception&) {
    throw;
  } catch (const std::exception& failure) {
    // The one failure type leaves the reader: a document too large for memory
    // ends here too.
    throw nsp_exception("Could not read the file " + path + ": " + failure.what());
  }
}

void CSaxParser::parse(std::istream& in) {
  checkStreamState(in);
  CSaxInput input(in);
  struct CForgetTextAhead {
    std::string_view& text;
    ~CForgetTextAhead() { text = {}; }
  } forget{textAhead_};

  CSaxElement element;
  std::string lastStartTag;
  CSpan text;
  CSpan tag;
  for (;;) {
    input.keepFromHere();
    if (!input.readUntil('<', text)) return;
    input.readUntil('>', tag);
    textAhead_ = input.ahead();
    const std::string_view tagText = input.view(tag);
    if (tagText.empty()) return;
    switch (tagText.front()) {
      case '!':
      case '?': break;
      case '/': readEndTag(tagText, input.view(text), lastStartTag, input.mayHoldStrayBytes()); break;
      default:
        readStartTag(tagText, element, input.mayHoldStrayBytes());
        if (tagText.back() == '/') {
          endElement(element.name);
        } else {
          lastStartTag.assign(tagText);
        }
        break;
    }
  }
}

void CSaxParser::readEndTag(std::string_view tag, std::string_view text, std::string_view lastStartTag,
                            bool mayHoldStrayBytes) {
  std::string converted[3];
  std::string nameScratch;
  const std::string_view name = decodeModelText(tag.substr(1), mayHoldStrayBytes, converted[0], nameScratch);
  std::string startScratch;
  if (name == decodeModelText(lastStartTag, mayHoldStrayBytes, converted[1], startScratch)) {
    std::string textScratch;
    characters(decodeModelText(text, mayHoldStrayBytes, converted[2], textScratch));
  }
  endElement(name);
}

void CSaxParser::readStartTag(std::string_view tag, CSaxElement& element, bool mayHoldStrayBytes) {
  element.clear();
  try {
    parseTag(tag, element, mayHoldStrayBytes);
    startElement(element);
  } catch (nsp_exception& failure) {
    failure.replaceMessage(std::string(kCouldNotParseElement) + messageExcerpt(element.printTag()));
    throw;
  }
}

void CSaxParser::parseTag(std::string_view tag, CSaxElement& element) { parseTag(tag, element, true); }

void CSaxParser::parseTag(std::string_view tag, CSaxElement& element, bool mayHoldStrayBytes) {
  if (tag.data() == nullptr) throw nsp_exception("Cannot parse a null element");
  CTagSplitter splitter(tag);
  std::string_view name;
  if (!splitter.next(name)) throw nsp_exception(std::string(kCouldNotParseElement) + messageExcerpt(tag));
  // Most tags hold no entity and no byte outside UTF-8 at all: one look
  // decides for every token.
  const bool hasEntities = tag.find('&') != std::string_view::npos;
  const bool stray = mayHoldStrayBytes && !isValidUtf8(tag);
  std::string nameScratch;
  std::string valueScratch;
  std::string nameConverted;
  std::string valueConverted;
  const auto decoded = [&](std::string_view raw, std::string& converted, std::string& scratch) {
    return hasEntities || stray ? decodeModelText(raw, stray, converted, scratch) : raw;
  };
  element.name.assign(decoded(name, nameConverted, nameScratch));
  std::string_view attribute;
  std::string_view value;
  try {
    while (splitter.next(attribute)) {
      const std::string_view attributeName = decoded(attribute, nameConverted, nameScratch);
      if (!splitter.next(value)) value = std::string_view();
      element.attributes.set(attributeName, decoded(value, valueConverted, valueScratch));
    }
  } catch (...) {
    element.attributes.settle();  // the message shows the attributes read so far, in order
    throw;
  }
  element.attributes.settle();
}

std::vector<std::size_t> CSaxParser::elementStartCuts(std::string_view document, std::size_t pieceBytes) {
  std::vector<std::size_t> cuts{0};
  pieceBytes = std::max<std::size_t>(pieceBytes, 1);
  for (std::size_t from = pieceBytes; from < document.size();) {
    const std::size_t at = document.find('<', from);
    if (at == std::string_view::npos) break;
    std::size_t before = at;
    while (before > 0 && (document[before - 1] == ' ' || document[before - 1] == '\t' || document[before - 1] == '\r' ||
                          document[before - 1] == '\n')) {
      --before;
    }
    if (before > 0 && document[before - 1] == '>') {
      cuts.push_back(at);
      from = at + pieceBytes;
    } else {
      from = at + 1;
    }
  }
  return cuts;
}

std::string_view CSaxParser::decodeText(std::string_view raw, std::string& scratch) {
  if (isValidUtf8(raw)) return decodeEntities(raw, scratch);
  std::string converted;
  std::string decoded;
  scratch.assign(decodeModelText(raw, true, converted, decoded));
  return scratch;
}
