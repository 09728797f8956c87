/*
 * Turns a mistyped name into a hint: didYouMean asks nearestName, which runs editDistance against
 * each known name and keeps the smallest result within a limit drawn from the length of the given
 * name.
 */
#include "app/cli/nearest_name.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kMostEdits = 2;

char lowered(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits from `a` to `b`, swaps of neighbours included; names are short, so
// the three rows of the table cost nothing.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // Rows i-2, i-1 and i of the table; the oldest is kept because a swap reaches back two rows.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = lowered(a[i - 1]) == lowered(b[j - 1]);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && lowered(a[i - 1]) == lowered(b[j - 2]) && lowered(a[i - 2]) == lowered(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Rotates the rows so that the one just finished is in previous, where the result is read.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

}  // namespace

std::string_view nearestName(std::string_view given, std::span<const std::string_view> known) {
  // For dashes alone the search gives npos, which min turns into zero letters. "--tabel" has 5
  // letters, so 5 / 3 allows one edit, enough for the swap to "--table".
  const std::size_t letters = given.size() - std::min(given.find_first_not_of('-'), given.size());
  const std::size_t allowed = std::min(kMostEdits, letters / 3);
  std::string_view nearest;
  // Starting one above the limit lets the strict comparison below enforce it.
  std::size_t nearestEdits = allowed + 1;
  for (const std::string_view name : known) {
    const std::size_t edits = editDistance(given, name);
    if (edits < nearestEdits) {
      nearest = name;
      nearestEdits = edits;
    }
  }
  return nearest;
}

std::string didYouMean(std::string_view given, std::span<const std::string_view> known) {
  const std::string_view nearest = nearestName(given, known);
  return nearest.empty() ? std::string() : " (did you mean " + std::string(nearest) + "?)";
}
