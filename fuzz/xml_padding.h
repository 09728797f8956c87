#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A document made large enough for the readers that cut it into pieces of
// about a megabyte: a run of about a megabyte (`run`, blanks or a comment,
// which change nothing a reader gives between tags) stands before every
// `stride`-th place that `isPlace` finds, at most `most` of them, and the
// document ends in blanks up to `leastBytes`. Each piece then holds the one
// tag after a run, and a fuzz input of a few hundred bytes meets the piece
// readers' seams.
template <typename IsPlace>
std::string paddedDocument(std::string_view document, std::string_view run, std::size_t stride, std::size_t most,
                           std::size_t leastBytes, IsPlace&& isPlace) {
  std::vector<std::size_t> places;
  std::size_t found = 0;
  for (std::size_t at = 0; at < document.size() && places.size() < most; ++at) {
    if (isPlace(document, at) && ++found % stride == 0) places.push_back(at);
  }
  std::string out;
  out.reserve(std::max(leastBytes, document.size() + places.size() * run.size()));
  std::size_t from = 0;
  for (const std::size_t at : places) {
    out.append(document.substr(from, at - from));
    out.append(run);
    from = at;
  }
  out.append(document.substr(from));
  if (out.size() < leastBytes) out.append(leastBytes - out.size(), ' ');
  return out;
}

// About a megabyte of blanks, or of a comment: a little more than a piece.
inline const std::string& blankRun() {
  static const std::string run((std::size_t{1} << 20) + 1, ' ');
  return run;
}
inline const std::string& commentRun() {
  static const std::string run = "<!--" + std::string(std::size_t{1} << 20, 'x') + "-->";
  return run;
}
