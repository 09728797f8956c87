#include "base/text_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "base/text.h"
#include "base/utf8.h"

namespace {

// The end of the valid UTF-8 from `from` on: the first byte that starts no
// valid sequence, or `end`; `truncated` tells when that byte starts a valid
// sequence that `end` cuts.
const unsigned char* validUtf8End(const unsigned char* from, const unsigned char* end, bool& truncated) noexcept {
  const std::string_view text(reinterpret_cast<const char*>(from), static_cast<std::size_t>(end - from));
  return from + validUtf8Length(text, &truncated);
}

// Copies the ASCII bytes from `in` on to `out`, which has room for three
// times as many bytes as remain; answers the first byte that is not ASCII,
// or `end`. A word goes whole, the bytes after its first non-ASCII one
// overwritten later: no loop byte by byte to where the letter stands.
const unsigned char* copyAscii(const unsigned char* in, const unsigned char* end, char* out) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - in >= 8; in += 8, out += 8) {
      std::uint64_t word;
      std::memcpy(&word, in, 8);
      std::memcpy(out, &word, 8);
      if (const std::uint64_t high = word & kHighBits) return in + std::countr_zero(high) / 8;
    }
  }
  while (in < end && *in < 0x80) *out++ = static_cast<char>(*in++);
  return in;
}

void ensureSize(std::vector<char>& block, std::size_t size) {
  if (block.size() < size) block.resize(std::max(size, block.size() + block.size() / 2));
}

}  // namespace

bool encodingFromName(std::string_view name, TextEncoding& encoding) noexcept {
  constexpr TextEncoding kEncodings[] = {
      TextEncoding::Utf8,    TextEncoding::Utf8,        TextEncoding::Utf16,       TextEncoding::Utf16,
      TextEncoding::Utf16Le, TextEncoding::Utf16Be,     TextEncoding::Latin1,      TextEncoding::Latin1,
      TextEncoding::Latin1,  TextEncoding::Windows1252, TextEncoding::Windows1252,
  };
  static_assert(std::size(kEncodings) == std::size(kEncodingNames));
  for (std::size_t i = 0; i < std::size(kEncodingNames); ++i) {
    if (equalsNoCase(name, kEncodingNames[i])) {
      encoding = kEncodings[i];
      return true;
    }
  }
  return false;
}

std::size_t CTextDecoder::takeHeld(char* out) noexcept {
  std::memcpy(out, held_, heldCount_);
  const std::size_t count = heldCount_;
  heldCount_ = 0;
  return count;
}

void CTextDecoder::hold(const char* bytes, std::size_t count) noexcept {
  std::memcpy(held_, bytes, count);
  heldCount_ = count;
}

std::size_t CTextDecoder::decode(std::vector<char>& block, std::size_t from, std::size_t end, bool last) {
  if (failure_ != Failure::None) return from;
  if (!started_) {
    // A UTF-16 byte-order mark decides; a detected or given UTF-16 text
    // without one is little-endian.
    if (end - from < 2 && !last) {
      hold(block.data() + from, end - from);
      return from;
    }
    started_ = true;
    const std::string_view head(block.data() + from, std::min<std::size_t>(end - from, 2));
    const bool little = head == "\xFF\xFE";
    const bool big = head == "\xFE\xFF";
    if (encoding_ == TextEncoding::Detect && (little || big)) encoding_ = TextEncoding::Utf16;
    // A given byte order keeps a mark of the other order as the character
    // it then reads as, which the text shows.
    const bool ownMark = encoding_ == TextEncoding::Utf16     ? little || big
                         : encoding_ == TextEncoding::Utf16Le ? little
                                                              : encoding_ == TextEncoding::Utf16Be && big;
    bigEndian_ = encoding_ == TextEncoding::Utf16Be || (encoding_ == TextEncoding::Utf16 && big);
    if (ownMark) {
      std::memmove(block.data() + from, block.data() + from + 2, end - from - 2);
      end -= 2;
    }
  }
  switch (encoding_) {
    case TextEncoding::Bytes: return end;
    case TextEncoding::Detect:
    case TextEncoding::Utf8: return decodeUtf8(block, from, end, last);
    case TextEncoding::Windows1252:
    case TextEncoding::Latin1: return decodeSingleBytes(block, from, end);
    case TextEncoding::Utf16:
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: return decodeUtf16(block, from, end, last);
  }
  return end;
}

std::size_t CTextDecoder::decodeUtf8(std::vector<char>& block, std::size_t from, std::size_t end, bool last) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
  bool truncated = false;
  const auto valid = static_cast<std::size_t>(validUtf8End(bytes + from, bytes + end, truncated) - bytes);
  if (valid == end) return end;
  if (truncated && !last) {
    hold(block.data() + valid, end - valid);
    return valid;
  }
  if (encoding_ == TextEncoding::Utf8) {
    failure_ = Failure::InvalidUtf8;
    return valid;
  }
  // A byte outside a valid sequence: from here on the text may be longer
  // than its bytes, so they are converted from a copy.
  scratch_.assign(block.begin() + static_cast<std::ptrdiff_t>(valid), block.begin() + static_cast<std::ptrdiff_t>(end));
  ensureSize(block, valid + 3 * scratch_.size());
  const auto* in = reinterpret_cast<const unsigned char*>(scratch_.data());
  const unsigned char* const inEnd = in + scratch_.size();
  char* out = block.data() + valid;
  while (in < inEnd) {
    const unsigned char* ascii = copyAscii(in, inEnd, out);
    out += ascii - in;
    in = ascii;
    if (in == inEnd) break;
    const int length = utf8SequenceLength(in, static_cast<std::size_t>(inEnd - in));
    if (length > 0) {
      std::memcpy(out, in, static_cast<std::size_t>(length));
      out += length;
      in += length;
    } else if (length == kUtf8Truncated && !last) {
      hold(reinterpret_cast<const char*>(in), static_cast<std::size_t>(inEnd - in));
      break;
    } else {
      out += encodeUtf8(windows1252CodePoint(*in++), out);
    }
  }
  return static_cast<std::size_t>(out - block.data());
}

std::size_t CTextDecoder::decodeSingleBytes(std::vector<char>& block, std::size_t from, std::size_t end) {
  const bool latin1 = encoding_ == TextEncoding::Latin1;
  scratch_.assign(block.begin() + static_cast<std::ptrdiff_t>(from), block.begin() + static_cast<std::ptrdiff_t>(end));
  ensureSize(block, from + 3 * scratch_.size());
  const auto* in = reinterpret_cast<const unsigned char*>(scratch_.data());
  const unsigned char* const inEnd = in + scratch_.size();
  char* out = block.data() + from;
  while (in < inEnd) {
    const unsigned char* ascii = copyAscii(in, inEnd, out);
    out += ascii - in;
    in = ascii;
    if (in < inEnd) {
      const unsigned char byte = *in++;
      out += encodeUtf8(latin1 ? char32_t{byte} : windows1252CodePoint(byte), out);
    }
  }
  return static_cast<std::size_t>(out - block.data());
}

std::size_t CTextDecoder::decodeUtf16(std::vector<char>& block, std::size_t from, std::size_t end, bool last) {
  scratch_.assign(block.begin() + static_cast<std::ptrdiff_t>(from), block.begin() + static_cast<std::ptrdiff_t>(end));
  // Two bytes make at most three of UTF-8, four (a surrogate pair) four.
  ensureSize(block, from + scratch_.size() * 3 / 2 + 4);
  const auto* in = reinterpret_cast<const unsigned char*>(scratch_.data());
  const std::size_t size = scratch_.size();
  const auto unit = [&](std::size_t at) -> char32_t {
    return bigEndian_ ? (char32_t{in[at]} << 8) | in[at + 1] : (char32_t{in[at + 1]} << 8) | in[at];
  };
  char* out = block.data() + from;
  std::size_t at = 0;
  for (; at + 2 <= size; at += 2) {
    char32_t codePoint = unit(at);
    if (codePoint < 0x80) {
      *out++ = static_cast<char>(codePoint);
      continue;
    }
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
      if (at + 4 > size) break;  // its pair may come with the next block
      const char32_t low = unit(at + 2);
      if (low < 0xDC00 || low > 0xDFFF) {
        failure_ = Failure::LoneSurrogate;
        return static_cast<std::size_t>(out - block.data());
      }
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
      failure_ = Failure::LoneSurrogate;
      return static_cast<std::size_t>(out - block.data());
    }
    out += encodeUtf8(codePoint, out);
  }
  if (at < size) {
    if (last) {
      failure_ = size - at == 1 ? Failure::OddUtf16 : Failure::LoneSurrogate;
    } else {
      hold(scratch_.data() + at, size - at);
    }
  }
  return static_cast<std::size_t>(out - block.data());
}
