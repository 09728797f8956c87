/*
 * Keeps notes and counts in one list, where a negative count tells the two apart, and joins them
 * into one text on request.
 */
#include "base/left_behind.h"

#include "base/text.h"

void CLeftBehind::add(std::string note) { entries_.push_back({std::move(note), {}, -1}); }

void CLeftBehind::addCount(std::int64_t count, std::string_view singular, std::string_view plural) {
  if (count == 0) return;
  for (CEntry& entry : entries_) {
    // A linear search; the first plural given for a kind stays, and a later one is ignored.
    if (entry.count >= 0 && entry.singular == singular) {
      entry.count += count;
      return;
    }
  }
  entries_.push_back({std::string(singular), std::string(plural), count});
}

// Counts go through addCount so that kinds merge: 3 of a kind here and 2 in `other` become 5, at
// the place of the 3.
void CLeftBehind::append(const CLeftBehind& other) {
  for (const CEntry& entry : other.entries_) {
    if (entry.count < 0) {
      add(entry.singular);
    } else {
      addCount(entry.count, entry.singular, entry.plural);
    }
  }
}

std::int64_t CLeftBehind::count(std::string_view singular) const noexcept {
  for (const CEntry& entry : entries_) {
    if (entry.count >= 0 && entry.singular == singular) return entry.count;
  }
  return 0;
}

std::string CLeftBehind::text() const {
  std::string out;
  for (const CEntry& entry : entries_) {
    if (!out.empty()) out += ", ";
    out += entry.count < 0 ? entry.singular : countText(entry.count, entry.singular, entry.plural);
  }
  return out;
}
