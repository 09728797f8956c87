#pragma once

// UTF-8, the one text form inside: telling a valid sequence from bytes that
// are not one, and writing a code point. Valid means as the standard says:
// the shortest form, no surrogate (U+D800 to U+DFFF), nothing above U+10FFFF.

#include <cstddef>
#include <cstdint>
#include <string>

// The length (1 to 4) of the valid sequence that starts `bytes`, of which
// `available` bytes are at hand; 0 when no valid sequence starts there.
// kUtf8Truncated when the bytes at hand begin a valid sequence that needs
// more of them.
inline constexpr int kUtf8Truncated = -1;
int utf8SequenceLength(const unsigned char* bytes, std::size_t available) noexcept;

// The code point of the valid sequence of `length` bytes at `bytes`.
char32_t utf8CodePoint(const unsigned char* bytes, int length) noexcept;

// Writes the UTF-8 of `codePoint` (at most 0x10FFFF, no surrogate) to `out`,
// which has room for four bytes; answers the count written.
int encodeUtf8(char32_t codePoint, char* out) noexcept;
void appendUtf8(std::string& out, char32_t codePoint);

// Whether a reference to `codePoint` may stand in a document: not 0, not a
// surrogate, not above 0x10FFFF.
inline constexpr bool isReferableCodePoint(std::uint64_t codePoint) noexcept {
  return codePoint != 0 && (codePoint < 0xD800 || codePoint > 0xDFFF) && codePoint <= 0x10FFFF;
}
