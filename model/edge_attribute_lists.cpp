#include "model/edge_attribute_lists.h"

#include <cassert>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

class CListTable {
public:
  std::uint32_t add(CAttributeList list) {
    const std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      const std::uint32_t handle = free_.back();
      *lists_[handle - 1] = std::move(list);
      free_.pop_back();
      return handle;
    }
    if (lists_.size() == std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    // Room for every handle in the free list, so that release() never
    // allocates; grown by doubling, not by one.
    if (free_.capacity() <= lists_.size()) free_.reserve(2 * lists_.size() + 1);
    lists_.push_back(std::make_unique<CAttributeList>(std::move(list)));
    return static_cast<std::uint32_t>(lists_.size());
  }
  CAttributeList copyOf(std::uint32_t handle) {
    const std::lock_guard lock(mutex_);
    return *lists_[handle - 1];
  }
  void release(std::uint32_t handle) noexcept {
    const std::lock_guard lock(mutex_);
    CAttributeList().swap(*lists_[handle - 1]);
    free_.push_back(handle);  // within the room add() made
  }
  CAttributeList& at(std::uint32_t handle) noexcept {
    const std::lock_guard lock(mutex_);
    assert(handle != 0 && handle <= lists_.size());
    return *lists_[handle - 1];
  }

private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<CAttributeList>> lists_;  // by handle - 1; each list stays where it is
  std::vector<std::uint32_t> free_;
};

// Never destroyed: edges in objects with static storage may outlive any
// table destroyed at exit.
CListTable& table() {
  static CListTable* const instance = new CListTable;
  return *instance;
}

}  // namespace

namespace edge_attribute_lists {

std::uint32_t add() { return table().add({}); }

std::uint32_t copy(std::uint32_t handle) { return table().add(table().copyOf(handle)); }

void release(std::uint32_t handle) noexcept { table().release(handle); }

CAttributeList& at(std::uint32_t handle) noexcept { return table().at(handle); }

}  // namespace edge_attribute_lists
