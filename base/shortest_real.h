#pragma once

#include <charconv>
#include <string>

// Appends the shortest decimal text that reads back as the same float
// ("2.5", "0.1", "1e+20"), as the formats that other tools exchange want
// their weights: no six-digit rounding, no padded exponent.
inline void appendShortestReal(std::string& out, float x) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  out.append(buffer, result.ptr);
}

inline void appendShortestReal(std::string& out, double x) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  out.append(buffer, result.ptr);
}
