#include "base/utf8.h"

namespace {

bool isContinuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

}  // namespace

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
