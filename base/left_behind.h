#pragma once

// What a file format could not hold of a network, counted by kind, for the
// account of the command that wrote the file ("3 node properties, 1 graph
// id"). Kinds keep the order they were first counted in.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CLeftBehind {
public:
  // Adds `count` things of `kind` (a plural noun); nothing for a count of 0.
  void add(std::string_view kind, std::int64_t count);

  bool empty() const noexcept { return kinds_.empty(); }
  std::int64_t count(std::string_view kind) const noexcept;
  // "3 node properties, 1 graph id"; empty when nothing was left behind.
  std::string text() const;

private:
  std::vector<std::pair<std::string, std::int64_t>> kinds_;
};
