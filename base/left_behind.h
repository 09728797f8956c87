#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

// What a writer could not put into its file of what it was written from,
// one note each ("3 edges of value 0"), so that the command's account names
// what the file leaves behind instead of losing it silently.
class CLeftBehind {
public:
  void add(std::string note) { notes_.push_back(std::move(note)); }

  // "<count> <one>" or "<count> <many>"; nothing for a count of 0.
  void addCount(std::int64_t count, std::string_view one, std::string_view many) {
    if (count == 0) return;
    add(intToText(count) + " " + std::string(count == 1 ? one : many));
  }

  void append(const CLeftBehind& other) { notes_.insert(notes_.end(), other.notes_.begin(), other.notes_.end()); }

  bool empty() const noexcept { return notes_.empty(); }
  const std::vector<std::string>& notes() const noexcept { return notes_; }

  // "left behind: a, b", or empty when nothing was.
  std::string text() const {
    std::string text;
    for (const std::string& note : notes_) text += (text.empty() ? "left behind: " : ", ") + note;
    return text;
  }

private:
  std::vector<std::string> notes_;
};
