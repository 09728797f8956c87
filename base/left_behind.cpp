#include "base/left_behind.h"

#include "base/text.h"

void CLeftBehind::add(std::string_view kind, std::int64_t count) {
  if (count == 0) return;
  for (auto& [name, total] : kinds_) {
    if (name == kind) {
      total += count;
      return;
    }
  }
  kinds_.emplace_back(std::string(kind), count);
}

std::int64_t CLeftBehind::count(std::string_view kind) const noexcept {
  for (const auto& [name, total] : kinds_) {
    if (name == kind) return total;
  }
  return 0;
}

std::string CLeftBehind::text() const {
  std::string out;
  for (const auto& [name, total] : kinds_) {
    if (!out.empty()) out += ", ";
    out += intToText(total) + " " + name;
  }
  return out;
}
