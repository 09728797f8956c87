#include "base/utf8.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

bool isContinuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The first byte from `from` on that is not ASCII, or `end`. Where it is in
// a word is read off the word's top bits: a loop to it byte by byte would
// leave at a mispredicted branch at nearly every accented letter.
const unsigned char* skipAscii(const unsigned char* from, const unsigned char* end) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - from >= 16; from += 16) {
      std::uint64_t a;
      std::uint64_t b;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + 8, 8);
      if (const std::uint64_t high = a & kHighBits) return from + std::countr_zero(high) / 8;
      if (const std::uint64_t high = b & kHighBits) return from + 8 + std::countr_zero(high) / 8;
    }
  }
  while (from < end && *from < 0x80) ++from;
  return from;
}

}  // namespace

std::size_t validUtf8Length(std::string_view text, bool* truncated) noexcept {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = begin + text.size();
  const unsigned char* at = begin;
  if (truncated != nullptr) *truncated = false;
  for (;;) {
    at = skipAscii(at, end);
    if (at == end) break;
    // Two-byte sequences (accented Latin letters) are the common case.
    if (at[0] >= 0xC2 && at[0] <= 0xDF && end - at >= 2 && (at[1] & 0xC0) == 0x80) {
      at += 2;
      continue;
    }
    const int length = utf8SequenceLength(at, static_cast<std::size_t>(end - at));
    if (length <= 0) {
      if (truncated != nullptr) *truncated = length == kUtf8Truncated;
      break;
    }
    at += length;
  }
  return static_cast<std::size_t>(at - begin);
}

char32_t windows1252CodePoint(unsigned char byte) noexcept {
  return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte;
}

void appendStrayBytesAsUtf8(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t valid = validUtf8Length(text);
    out.append(text.data(), valid);
    if (valid == text.size()) break;
    appendUtf8(out, windows1252CodePoint(static_cast<unsigned char>(text[valid])));
    text.remove_prefix(valid + 1);
  }
}

int utf8SequenceLength(const unsigned char* bytes, std::size_t available) noexcept {
  if (available == 0) return kUtf8Truncated;
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return 1;
  int length;
  // The second byte's range rules out overlong forms, surrogates and code
  // points above U+10FFFF at once.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= available) return kUtf8Truncated;
    const unsigned char c = bytes[i];
    if (i == 1 ? (c < low || c > high) : !isContinuation(c)) return 0;
  }
  return length;
}

char32_t utf8CodePoint(const unsigned char* bytes, int length) noexcept {
  switch (length) {
    case 1: return bytes[0];
    case 2: return (char32_t{bytes[0] & 0x1Fu} << 6) | (bytes[1] & 0x3Fu);
    case 3: return (char32_t{bytes[0] & 0x0Fu} << 12) | (char32_t{bytes[1] & 0x3Fu} << 6) | (bytes[2] & 0x3Fu);
    default:
      return (char32_t{bytes[0] & 0x07u} << 18) | (char32_t{bytes[1] & 0x3Fu} << 12) |
             (char32_t{bytes[2] & 0x3Fu} << 6) | (bytes[3] & 0x3Fu);
  }
}

int encodeUtf8(char32_t codePoint, char* out) noexcept {
  const auto put = [&](int at, std::uint32_t value) { out[at] = static_cast<char>(static_cast<unsigned char>(value)); };
  if (codePoint < 0x80) {
    put(0, codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    put(0, 0xC0 | (codePoint >> 6));
    put(1, 0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    put(0, 0xE0 | (codePoint >> 12));
    put(1, 0x80 | ((codePoint >> 6) & 0x3F));
    put(2, 0x80 | (codePoint & 0x3F));
    return 3;
  }
  put(0, 0xF0 | (codePoint >> 18));
  put(1, 0x80 | ((codePoint >> 12) & 0x3F));
  put(2, 0x80 | ((codePoint >> 6) & 0x3F));
  put(3, 0x80 | (codePoint & 0x3F));
  return 4;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(encodeUtf8(codePoint, bytes)));
}
