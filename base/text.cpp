#include "base/text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/nsp_exception.h"

bool equalsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
  }
  return true;
}

bool equalsNoCase(const char* a, const char* b) noexcept {
  if (a == nullptr || b == nullptr) return false;
  return equalsNoCase(std::string_view(a), std::string_view(b));
}

std::string toLower(std::string_view text) {
  std::string result(text);
  lowerInPlace(result);
  return result;
}

namespace {

// Lowers the A to Z bytes of a word at once: such a byte has its top bit clear
// and lies from 'A' to 'Z', and gains 0x20. Sums stay within their bytes.
template <typename Word>
void copyLoweredWord(char* out, const char* in) noexcept {
  constexpr auto kOnes = static_cast<Word>(0x0101010101010101ULL);
  Word word;
  std::memcpy(&word, in, sizeof word);
  const Word low7 = word & static_cast<Word>(kOnes * 0x7F);
  const Word atLeastA = low7 + static_cast<Word>(kOnes * (0x80 - 'A'));
  const Word aboveZ = low7 + static_cast<Word>(kOnes * (0x7F - 'Z'));
  const Word upper = atLeastA & static_cast<Word>(~aboveZ) & static_cast<Word>(~word) & static_cast<Word>(kOnes * 0x80);
  word |= static_cast<Word>(upper >> 2);
  std::memcpy(out, &word, sizeof word);
}

}  // namespace

void copyLowered(char* out, const char* in, std::size_t size) noexcept {
  // Words may overlap: lowering a byte twice changes nothing more. Each word
  // is loaded from `in` before any is stored, so `out` may be `in`.
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) copyLoweredWord<std::uint64_t>(out + i, in + i);
    if (size % 8 != 0) copyLoweredWord<std::uint64_t>(out + size - 8, in + size - 8);
  } else if (size >= 4) {
    copyLoweredWord<std::uint32_t>(out, in);
    copyLoweredWord<std::uint32_t>(out + size - 4, in + size - 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) out[i] = toLowerAscii(in[i]);
  }
}

void lowerInPlace(std::string& text) noexcept { copyLowered(text.data(), text.data(), text.size()); }

std::string_view trimmedView(std::string_view text, std::string_view set) noexcept {
  const std::size_t first = text.find_first_not_of(set);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

std::string trimmed(std::string_view text, std::string_view set) { return std::string(trimmedView(text, set)); }

std::string countText(std::int64_t n, std::string_view singular, std::string_view plural) {
  std::string text = intToText(n);
  text += ' ';
  if (n == 1) return text += singular;
  if (plural.empty()) return (text += singular) += 's';
  return text += plural;
}

std::string pluralOf(std::string_view singular) {
  std::string plural(singular);
  if (plural.ends_with('y')) {
    plural.back() = 'i';
    return plural += "es";
  }
  return plural += 's';
}

std::string intToText(std::int64_t n) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  return std::string(buffer, result.ptr);
}

void appendRealText(std::string& out, double x) {
  // to_chars gives the %g form with two exponent digits ("1e+06"); files of
  // this format have always carried at least three ("1e+006").
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 6);
  const char* end = result.ptr;
  const char* e = static_cast<const char*>(std::memchr(buffer, 'e', static_cast<std::size_t>(end - buffer)));
  if (e == nullptr) {
    out.append(static_cast<const char*>(buffer), end);
    return;
  }
  const char* digits = e + 2;  // past "e" and the sign
  out.append(static_cast<const char*>(buffer), digits);
  for (std::ptrdiff_t n = end - digits; n < 3; ++n) out.push_back('0');
  out.append(digits, end);
}

std::string realToText(double x) {
  std::string result;
  appendRealText(result, x);
  return result;
}

namespace {

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// White space as the C library's strtod skips it.
bool isSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether a decimal number that from_chars found out of range overflowed (as
// opposed to underflowed): judged from the position of its first significant
// digit and its exponent.
bool overflows(std::string_view number) noexcept {
  long long magnitude = 0;
  std::size_t i = 0;
  bool seenSignificant = false;
  for (; i < number.size() && isDigit(number[i]); ++i) {
    if (number[i] != '0') seenSignificant = true;
    if (seenSignificant) ++magnitude;
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && isDigit(number[i]); ++i) {
      if (seenSignificant) continue;
      if (number[i] != '0')
        seenSignificant = true;
      else
        --magnitude;
    }
  }
  long long exponent = 0;
  if (i + 1 < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    const std::size_t digits = i + 1 + (number[i + 1] == '+' ? 1 : 0);
    std::from_chars(number.data() + digits, number.data() + number.size(), exponent);
  }
  return magnitude + exponent > 0;
}

}  // namespace

double textToReal(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // A number starts with a digit, or with a point followed by one; this keeps
  // out "inf", "nan" and the hexadecimal form that from_chars would not see anyway.
  const bool startsNumber =
      i < text.size() && (isDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && isDigit(text[i + 1])));
  if (!startsNumber) return 0.0;
  const std::string_view number = text.substr(i);
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) value = overflows(number) ? HUGE_VAL : 0.0;
  return negative ? -value : value;
}

float wholeNumber(std::string_view token) noexcept {
  constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();
  // Most cells of a matrix are a single digit, most often 0.
  if (token.size() == 1 && isDigit(token[0])) return static_cast<float>(token[0] - '0');
  std::string_view digits = token;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // A number starts with a digit or a point and a digit; from_chars would also
  // take "inf" and "nan".
  if (digits.empty() || !(isDigit(digits[0]) || (digits[0] == '.' && digits.size() > 1 && isDigit(digits[1])))) {
    return kNotANumber;
  }
  // Short plain decimals, as a weight column holds them, are their digits
  // over a power of ten, both exact in a double: the quotient, rounded once,
  // is what the conversion gives. The product by the power's inverse is
  // within two units of the double's last place of that quotient, and
  // rounds to the same float unless it lies that close to halfway between
  // two floats (the 29 bits below a float's precision near 2^28): then the
  // division decides.
  static constexpr double kPowersOfTen[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  static constexpr double kInversePowers[] = {1,    1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                              1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
  if (digits.size() <= 15) {
    std::uint64_t mantissa = 0;
    std::size_t point = digits.size();
    std::size_t i = 0;
    for (; i < digits.size(); ++i) {
      if (isDigit(digits[i])) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(digits[i] - '0');
      } else if (digits[i] == '.' && point == digits.size()) {
        point = i;
      } else {
        break;
      }
    }
    if (i == digits.size()) {
      const std::size_t decimals = point == digits.size() ? 0 : digits.size() - point - 1;
      double value = static_cast<double>(mantissa) * kInversePowers[decimals];
      constexpr std::uint64_t kBelowFloat = (std::uint64_t{1} << 29) - 1;
      const std::uint64_t below = std::bit_cast<std::uint64_t>(value) & kBelowFloat;
      const std::uint64_t halfway = std::uint64_t{1} << 28;
      if (decimals != 0 && below + 4 >= halfway && below <= halfway + 4) {
        value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
      }
      return static_cast<float>(negative ? -value : value);
    }
  }
  double value = 0.0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
  if (result.ptr != digits.data() + digits.size()) return kNotANumber;
  if (result.ec == std::errc::result_out_of_range) return toFiniteFloat(textToReal(token));
  return toFiniteFloat(negative ? -value : value);
}

float toFiniteFloat(double x) noexcept {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (x > kLargest) return std::numeric_limits<float>::max();
  if (x < -kLargest) return -std::numeric_limits<float>::max();
  return static_cast<float>(x);
}

std::string textFrom(const char* chars) { return chars == nullptr ? std::string() : std::string(chars); }

void checkStreamState(const std::ios& stream) {
  switch (stream.rdstate()) {
    case std::ios::failbit: throw nsp_exception(std::string(kCouldNotOpenText));
    case std::ios::eofbit: throw nsp_exception("End-of-file stream error");
    case std::ios::badbit: throw nsp_exception("Bad-bit stream error");
    default: return;
  }
}
