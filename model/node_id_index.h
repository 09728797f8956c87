#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Maps node ids to the lowest index of a node with that id, for one node set.
// The set tells it of every id it appends or changes; the index asks the set
// for ids (`idAt`) only to compare keys, so it holds no copy of them.
// Open addressing with linear probing; entries keep their full hash, so
// growing and removing never hash an id again.
class CNodeIdIndex {
public:
  using IdAt = std::function<std::string_view(std::int32_t)>;

  explicit CNodeIdIndex(IdAt idAt) : idAt_(std::move(idAt)) {}
  // Copies and moves keep the entries; the owner points them at its own ids.
  void setIdAt(IdAt idAt) { idAt_ = std::move(idAt); }

  // The lowest index whose id is `id`, or -1.
  std::int32_t find(std::string_view id) const noexcept;
  // The node at `index` now has `id`.
  void add(std::string_view id, std::int32_t index);
  // The node at `index` no longer has `id`. `nextWithId` finds the next
  // lowest index holding `id` when `index` was the first of several.
  void remove(std::string_view id, std::int32_t index, const std::function<std::int32_t(std::int32_t)>& nextWithId);
  void clear() noexcept;

private:
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t index = -1;  // -1: empty
    std::uint32_t count = 0;  // nodes holding this id
  };

  static std::uint32_t hashOf(std::string_view id) noexcept {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(id));
  }
  std::size_t slotOf(std::string_view id, std::uint32_t hash) const noexcept;
  void grow();

  IdAt idAt_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};
