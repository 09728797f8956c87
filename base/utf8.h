#pragma once

// UTF-8, the one text form inside: telling a valid sequence from bytes that
// are not one, and writing a code point. Valid means as the standard says:
// the shortest form, no surrogate (U+D800 to U+DFFF), nothing above U+10FFFF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The length of the longest start of `text` that is valid UTF-8; `truncated`
// (when given) tells whether the byte there begins a valid sequence that the
// end of `text` cuts. Looks at sixteen ASCII bytes at a time.
std::size_t validUtf8Length(std::string_view text, bool* truncated = nullptr) noexcept;
inline bool isValidUtf8(std::string_view text) noexcept { return validUtf8Length(text) == text.size(); }

// The character a byte stands for in Windows-1252, the single-byte code page
// of Western spreadsheets; the five bytes it leaves unassigned keep the
// control character of their number, as browsers read them.
char32_t windows1252CodePoint(unsigned char byte) noexcept;

// Appends `text` with each byte outside a valid UTF-8 sequence as its
// Windows-1252 character: valid UTF-8 whatever `text` held.
void appendStrayBytesAsUtf8(std::string& out, std::string_view text);

// Whether a reference to `codePoint` may stand in a document: not 0, not a
// surrogate, not above 0x10FFFF.
inline constexpr bool isReferableCodePoint(std::uint64_t codePoint) noexcept {
  return codePoint != 0 && (codePoint < 0xD800 || codePoint > 0xDFFF) && codePoint <= 0x10FFFF;
}
