#pragma once

#include <charconv>
#include <string>

// Appends the shortest decimal text that reads back as the same float
// ("2.5", "0.1", "1e+20"), as the formats that other tools exchange want
// their weights: no six-digit rounding, no padded exponent.
inline void appendShortestReal(std::string& out, float x) {
  // Most weights are small whole numbers, whose shortest text is their
  // digits (from 100000 on the exponent form is shorter); those skip the
  // general conversion, which costs a writer of millions of edges most of
  // its time. Zero goes the general way for its sign.
  if (x >= 1.0f && x < 100000.0f && x == static_cast<float>(static_cast<int>(x))) {
    char digits[8];
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<int>(x));
    out.append(digits, result.ptr);
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  out.append(buffer, result.ptr);
}

inline void appendShortestReal(std::string& out, double x) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  out.append(buffer, result.ptr);
}
