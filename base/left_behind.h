#pragma once

// What a writer could not put into its file of the network it was written
// from, so that the command's account names what the file leaves behind
// instead of losing it silently: notes of their own ("the node-set types
// task x task") and counts by kind ("3 node properties, 1 graph id"), in the
// order they were first given.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CLeftBehind {
public:
  // A note of its own.
  void add(std::string note);
  // `count` things of a kind, added to those of that kind counted before;
  // `plural` as countText takes it (empty: `singular` and an s). Nothing for
  // a count of 0.
  void addCount(std::int64_t count, std::string_view singular, std::string_view plural = {});
  void append(const CLeftBehind& other);

  bool empty() const noexcept { return entries_.empty(); }
  // How many of the kind `singular` were counted.
  std::int64_t count(std::string_view singular) const noexcept;
  // "3 node properties, the node-set types task x task"; empty when nothing
  // was left behind.
  std::string text() const;

private:
  struct CEntry {
    std::string singular;  // the note itself for a note
    std::string plural;
    std::int64_t count = -1;  // -1 for a note
  };
  std::vector<CEntry> entries_;
};
