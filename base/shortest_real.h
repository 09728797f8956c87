#pragma once

#include <charconv>
#include <cstddef>
#include <string>

// The shortest decimal text that reads back as the same float ("2.5",
// "0.1", "1e+20"), as the formats that other tools exchange want their
// weights: no six-digit rounding, no padded exponent. Written at `at`,
// which has room for kShortestFloatChars, answering its end: for writers
// that put a line together in a buffer of their own and append it once.
inline constexpr std::size_t kShortestFloatChars = 32;
inline char* writeShortestReal(char* at, float x) {
  // Most weights are small whole numbers, whose shortest text is their
  // digits (from 100000 on the exponent form is shorter); those skip the
  // general conversion, which costs a writer of millions of edges most of
  // its time. Zero goes the general way for its sign.
  if (x >= 1.0f && x < 100000.0f && x == static_cast<float>(static_cast<int>(x))) {
    return std::to_chars(at, at + 8, static_cast<int>(x)).ptr;
  }
  return std::to_chars(at, at + kShortestFloatChars, x).ptr;
}

// The same text appended to `out`.
inline void appendShortestReal(std::string& out, float x) {
  char buffer[kShortestFloatChars];
  out.append(buffer, writeShortestReal(buffer, x));
}

inline void appendShortestReal(std::string& out, double x) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  out.append(buffer, result.ptr);
}
