#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A document made large enough for the readers that cut it into pieces of
// about a megabyte: a run of blanks of that size stands before every
// `stride`-th place that `isPlace` finds (at most `most` of them), and the
// document ends in blanks up to `leastBytes`. Blanks between tags change
// nothing a reader gives, so each piece then holds the one tag after a run,
// and a fuzz input of a few hundred bytes meets the piece readers' seams.
template <typename IsPlace>
std::string paddedDocument(std::string_view document, std::size_t stride, std::size_t most,
                           std::size_t leastBytes, IsPlace&& isPlace) {
  constexpr std::size_t kRunBytes = (std::size_t{1} << 20) + 1;
  std::string out;
  std::size_t places = 0;
  std::size_t padded = 0;
  for (std::size_t at = 0; at < document.size(); ++at) {
    if (padded < most && isPlace(document, at) && ++places % stride == 0) {
      out.append(kRunBytes, ' ');
      ++padded;
    }
    out.push_back(document[at]);
  }
  if (out.size() < leastBytes) out.append(leastBytes - out.size(), ' ');
  return out;
}
