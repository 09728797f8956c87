#pragma once

// Text helpers shared by every subsystem. A text is a byte string: no
// character-set handling, and letter case folds only A to Z, whatever the
// user's locale.

#include <cstdint>
#include <cstring>
#include <ios>
#include <string>
#include <string_view>

inline constexpr char toLowerAscii(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `a` and `b` hold the same bytes. Inline, for the short texts a
// parser compares several times a line: up to sixteen bytes they compare as
// two overlapping words each, so that no branch depends on where the texts
// differ (a byte loop's exit is mispredicted about once a call).
inline bool sameBytes(std::string_view a, std::string_view b) noexcept {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  const auto differ = [&]<typename Word>(Word, std::size_t at) {
    Word x;
    Word y;
    std::memcpy(&x, a.data() + at, sizeof x);
    std::memcpy(&y, b.data() + at, sizeof y);
    return x ^ y;
  };
  if (size >= 8) {
    if (size > 16) return std::memcmp(a.data(), b.data(), size) == 0;
    return (differ(std::uint64_t{}, 0) | differ(std::uint64_t{}, size - 8)) == 0;
  }
  if (size >= 4) return (differ(std::uint32_t{}, 0) | differ(std::uint32_t{}, size - 4)) == 0;
  if (size == 0) return true;
  // One to three bytes: the first, the middle and the last.
  return a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1];
}

bool equalsNoCase(std::string_view a, std::string_view b) noexcept;
// False when either sequence is absent, even when both are.
bool equalsNoCase(const char* a, const char* b) noexcept;

std::string toLower(std::string_view text);
// Lower-cases `text` in place; the allocation-free form for hot loops.
void lowerInPlace(std::string& text) noexcept;
// Copies `size` bytes from `in` to `out` lower-cased; `out` may be `in`.
void copyLowered(char* out, const char* in, std::size_t size) noexcept;

// The part of `text` from its first to its last byte not in `set`; empty when
// every byte is in `set`.
std::string_view trimmedView(std::string_view text, std::string_view set) noexcept;
std::string trimmed(std::string_view text, std::string_view set);

std::string intToText(std::int64_t n);

// `n` and the noun for that many, for the accounts: "1 node set", "2 node
// sets", "0 graphs". `plural` empty: `singular` with an "s".
std::string countText(std::int64_t n, std::string_view singular, std::string_view plural = {});
// The plural of an English noun phrase as the accounts use them: "property"
// -> "properties", "edge attribute" -> "edge attributes".
std::string pluralOf(std::string_view singular);

// Six significant digits in general notation, the exponent written with a sign
// and at least three digits: 1 -> "1", 1234567 -> "1.23457e+006".
std::string realToText(double x);
void appendRealText(std::string& out, double x);

// Converts the leading decimal number of `text` (optional white space, sign,
// digits with an optional fraction, optional exponent); the rest is ignored.
// No such number gives 0. Hexadecimal, "inf" and "nan" are not numbers here.
double textToReal(std::string_view text) noexcept;

// The decimal number that is the whole of `token` (sign, digits, point,
// exponent; no blanks), as a float by toFiniteFloat; NaN, which no number
// gives, when `token` is not one. Hexadecimal, "inf" and "nan" are not
// numbers here. (A float comes back in a register, where an optional would
// go through memory and stall the caller that reads it back at once.)
float wholeNumber(std::string_view token) noexcept;

// `x` as a float: the nearest one, where a value beyond the range of a float
// is the largest float of its sign rather than an infinity. Weights read from
// text go through this: an infinite weight would be saved as "inf", which no
// reader takes for a number, so the saved file would not load. NaN stays NaN.
float toFiniteFloat(double x) noexcept;

// Absent gives the empty text.
std::string textFrom(const char* chars);

// The message of a stream that failed to open.
inline constexpr std::string_view kCouldNotOpenText = "Could not open the file";

// Raises on a stream whose state right after opening is exactly one of the
// failure, end-of-file or bad flags (kCouldNotOpenText for the failure flag
// alone); any other state passes.
void checkStreamState(const std::ios& stream);
