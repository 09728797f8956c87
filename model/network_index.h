#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Where a network's node sets and graphs are, by position: a node set by
// its type and a graph by its two types and its id (types in any letter
// case), the first of each when several agree. It answers what a look
// through every set or graph would, in constant time, so that a network of
// many graphs or node sets is built in linear time.
//
// It keeps only hashes and positions, in flat tables: a network of a few
// hundred thousand sets then costs no allocation a set and no chase through
// scattered nodes on each look-up. Whether a position holds what was asked
// is for the network to say, through the `matches` it passes; an entry whose
// position no longer matches makes `stale` true, and a rebuild mends it.
//
// The network adds to it as it adds sets and graphs; `coveredSets()` and
// `coveredGraphs()` say how many it has seen, so that sets and graphs put
// into the network's lists directly can be added after.
class CNetworkIndex {
public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The set of `type` for which matches(position) holds, or kNone.
  template <typename Matches>
  std::size_t findSet(std::string_view type, const Matches& matches, bool& stale) const {
    return sets_.find(setHash(type), matches, stale);
  }
  // The graph of those types with `id`, or with any id when it is empty.
  template <typename Matches>
  std::size_t findGraph(std::string_view source, std::string_view target, std::string_view id, const Matches& matches,
                        bool& stale) const {
    if (id.empty()) return pairs_.find(pairHash(source, target), matches, stale);
    return graphs_.find(graphHash(source, target, id), matches, stale);
  }

  // The set or graph at the next position, which must be coveredSets() or
  // coveredGraphs(): sameAs(earlier) tells whether the one at an earlier
  // position has its type (or its types, and for `sameId` its id too), so
  // that the first of them stays the one found.
  template <typename SameAs>
  void addSet(std::string_view type, const SameAs& sameAs) {
    sets_.add(setHash(type), coveredSets_++, sameAs);
  }
  template <typename SamePair, typename SameId>
  void addGraph(std::string_view source, std::string_view target, std::string_view id, const SamePair& samePair,
                const SameId& sameId) {
    pairs_.add(pairHash(source, target), coveredGraphs_, samePair);
    graphs_.add(graphHash(source, target, id), coveredGraphs_, sameId);
    ++coveredGraphs_;
  }

  std::size_t coveredSets() const noexcept { return coveredSets_; }
  std::size_t coveredGraphs() const noexcept { return coveredGraphs_; }
  void clear() noexcept;

private:
  static std::uint64_t setHash(std::string_view type) noexcept;
  static std::uint64_t pairHash(std::string_view source, std::string_view target) noexcept;
  static std::uint64_t graphHash(std::string_view source, std::string_view target, std::string_view id) noexcept;

  // Positions by hash, open addressing with linear probing, at most half full.
  class CPositions {
  public:
    template <typename Matches>
    std::size_t find(std::uint64_t hash, const Matches& matches, bool& stale) const {
      if (slots_.empty()) return kNone;
      for (std::size_t i = hash & mask(); slots_[i].position != kNone; i = (i + 1) & mask()) {
        if (slots_[i].hash != hash) continue;
        if (matches(slots_[i].position)) return slots_[i].position;
        stale = true;
      }
      return kNone;
    }
    template <typename SameAs>
    void add(std::uint64_t hash, std::size_t position, const SameAs& sameAs) {
      if ((used_ + 1) * 2 > slots_.size()) grow();
      std::size_t i = hash & mask();
      for (; slots_[i].position != kNone; i = (i + 1) & mask()) {
        if (slots_[i].hash == hash && sameAs(slots_[i].position)) return;
      }
      slots_[i] = CSlot{hash, position};
      ++used_;
    }
    void clear() noexcept;

  private:
    struct CSlot {
      std::uint64_t hash = 0;
      std::size_t position = kNone;
    };
    std::size_t mask() const noexcept { return slots_.size() - 1; }
    void grow();

    std::vector<CSlot> slots_;
    std::size_t used_ = 0;
  };

  CPositions sets_;
  CPositions pairs_;   // the two types: the pair's first graph
  CPositions graphs_;  // the two types and the id
  std::size_t coveredSets_ = 0;
  std::size_t coveredGraphs_ = 0;
};
