#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// Where a network's node sets and graphs are, by position: a node set by
// its type and a graph by its two types and its id (types in any letter
// case), the first of each when several agree. It answers what a look
// through every set or graph would, in constant time, so that a network of
// many graphs or node sets is built in linear time.
//
// The network adds to it as it adds sets and graphs; `coveredSets()` and
// `coveredGraphs()` say how many it has seen, so that sets and graphs put
// into the network's lists directly can be added after.
class CNetworkIndex {
public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t findSet(std::string_view type) const;
  // The graph of those types with `id`, or with any id when it is empty.
  std::size_t findGraph(std::string_view source, std::string_view target, std::string_view id) const;

  // The set or graph at the next position, which must be coveredSets() or
  // coveredGraphs().
  void addSet(std::string_view type);
  void addGraph(std::string_view source, std::string_view target, std::string_view id);

  std::size_t coveredSets() const noexcept { return coveredSets_; }
  std::size_t coveredGraphs() const noexcept { return coveredGraphs_; }
  void clear() noexcept;

private:
  std::unordered_map<std::string, std::size_t> sets_;
  std::unordered_map<std::string, std::size_t> pairs_;   // the two types: the pair's first graph
  std::unordered_map<std::string, std::size_t> graphs_;  // the two types and the id
  std::size_t coveredSets_ = 0;
  std::size_t coveredGraphs_ = 0;
};
