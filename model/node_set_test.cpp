#include "model/node_set.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "base/test_support.h"
#include "base/worker_pool.h"

TEST(NodeSet, FindNodeIsExactAndFirstMatch) {
  CNodeSet set(CNodeSetKey("agent"));
  set.appendNode(CNode("A1"));
  set.appendNode(CNode("1"));
  set.appendNode(CNode("A1"));
  EXPECT_EQ(set.findNode("A1"), 0);
  EXPECT_EQ(set.findNode("a1"), -1);
  EXPECT_EQ(set.findNode("1 "), -1);
  EXPECT_EQ(set.findNode("1"), 1);

  set.growNodes(3);
  EXPECT_EQ(set.nodeCount(), 6);
  EXPECT_EQ(set.findNode(""), 3);
  EXPECT_EQ(CNodeSet(CNodeSetKey("x")).findNode(""), -1);
}

TEST(NodeSet, IndexFollowsEveryIdChange) {
  CNodeSet set(CNodeSetKey("agent"), 3);  // three blank nodes
  set.setNodeId(0, "x");
  EXPECT_EQ(set.findNode(""), 1);
  set.setNodeId(2, "x");
  EXPECT_EQ(set.findNode("x"), 0);
  set.setNodeId(0, "y");
  EXPECT_EQ(set.findNode("x"), 2);  // the next of the duplicates becomes the first
  set.setNodeId(1, "x");
  EXPECT_EQ(set.findNode("x"), 1);
  set.setNodeId(1, "z");
  set.setNodeId(2, "z");
  EXPECT_EQ(set.findNode("x"), -1);
  EXPECT_EQ(set.findNode("z"), 1);
  EXPECT_EQ(set.findNode(""), -1);

  // Copies and moves keep a working index of their own.
  CNodeSet copy = set;
  set.setNodeId(0, "changed");
  EXPECT_EQ(copy.findNode("y"), 0);
  EXPECT_EQ(set.findNode("y"), -1);
  CNodeSet moved = std::move(copy);
  EXPECT_EQ(moved.findNode("z"), 1);
  copy = moved;
  EXPECT_EQ(copy.findNode("z"), 1);
}

// Against a linear scan, through many random appends, renames and
// find-or-appends over few ids, so that duplicates, removals and the probe
// runs of the index all occur. The ids run from empty to ten bytes of "a"
// and NUL: every length on both sides of the packed short keys, with a NUL
// at any place.
TEST(NodeSet, IndexAgreesWithALinearScan) {
  std::mt19937 random(7);
  CNodeSet set(CNodeSetKey("agent"));
  auto idOf = [&] {
    std::string id(random() % 11, 'a');
    for (char& c : id) c = random() % 2 == 0 ? 'a' : '\0';
    return id;
  };
  for (int step = 0; step < 20000; ++step) {
    if (set.nodeCount() < 50 || random() % 3 == 0) {
      set.appendNode(CNode(idOf()));
    } else {
      set.setNodeId(static_cast<std::int32_t>(random() % static_cast<unsigned>(set.nodeCount())), idOf());
    }
    const std::string probe = idOf();
    std::int32_t expected = -1;
    for (std::int32_t i = 0; i < set.nodeCount(); ++i) {
      if (set.node(i).id() == probe) {
        expected = i;
        break;
      }
    }
    if (random() % 4 != 0) {
      ASSERT_EQ(set.findNode(probe), expected) << "step " << step << " id " << probe;
      continue;
    }
    const std::int32_t count = set.nodeCount();
    bool appended = false;
    ASSERT_EQ(set.findOrAppendNode(probe, nodeIdKey(probe), appended), expected >= 0 ? expected : count)
        << "step " << step;
    ASSERT_EQ(appended, expected < 0);
    ASSERT_EQ(set.nodeCount(), appended ? count + 1 : count);
    ASSERT_EQ(set.findNode(probe, nodeIdKey(probe)), expected >= 0 ? expected : count);
  }
}

namespace {
// Armed, the next allocation of this test program fails.
bool gFailNextAllocation = false;
// Above zero, the allocation after that many more fails, on any thread.
std::atomic<int> gAllocationsBeforeFailure{0};
}  // namespace

// The replacements below pair malloc with free, as a replacement may; GCC
// takes the pair for a mismatch of new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t bytes) {
  if (gFailNextAllocation) {
    gFailNextAllocation = false;
    throw std::bad_alloc();
  }
  if (gAllocationsBeforeFailure.load() > 0 && gAllocationsBeforeFailure.fetch_sub(1) == 1) throw std::bad_alloc();
  if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

// An index that cannot get a larger table when a node is appended keeps the
// one it had: the nodes before are found as before, and the set goes on.
TEST(NodeSet, AnIndexThatCannotGrowStaysAsItWas) {
  CNodeSet set(CNodeSetKey("agent"));
  std::int32_t held = 0;
  // Appends until the index would grow at the next one.
  for (; held < 8; ++held) set.appendNode(CNode("n" + std::to_string(held)));
  bool appended = false;
  EXPECT_THROW((gFailNextAllocation = true, set.findOrAppendNode("new", nodeIdKey("new"), appended)), std::bad_alloc);
  EXPECT_FALSE(gFailNextAllocation);
  EXPECT_EQ(set.nodeCount(), held);
  for (std::int32_t k = 0; k < held; ++k) EXPECT_EQ(set.findNode("n" + std::to_string(k)), k);
  EXPECT_EQ(set.findOrAppendNode("new", nodeIdKey("new"), appended), held);
  EXPECT_TRUE(appended);
}

namespace {

// Ids short and, every `longEvery`, long; each different, none empty.
std::vector<std::string> distinctIds(std::size_t count, std::size_t from, std::size_t longEvery = 3) {
  std::vector<std::string> ids;
  for (std::size_t i = from; i < from + count; ++i) {
    ids.push_back(i % longEvery == 0 ? "a long node id number " + std::to_string(i) : std::to_string(i));
  }
  return ids;
}

void appendOnThreads(CNodeSet& set, const std::vector<std::string>& ids, CWorkerPool& pool) {
  std::vector<std::string_view> views(ids.begin(), ids.end());
  std::vector<CNodeIdKey> keys;
  for (const std::string& id : ids) keys.push_back(nodeIdKey(id));
  set.appendNewNodes(views, keys, pool);
}

}  // namespace

// New ids put in on the threads are found where appending them one by one
// would have put them, beside the ids held before, repeated ones included.
TEST(NodeSet, NewNodesOnThreadsAreFoundAsAppendedOnes) {
  CWorkerPool pool(4);
  for (const std::size_t held : {std::size_t{0}, std::size_t{3}, std::size_t{50000}}) {
    CNodeSet set(CNodeSetKey("agent"));
    for (const std::string& id : distinctIds(held, 1000000)) set.appendNode(CNode(id));
    set.appendNode(CNode("twice"));
    set.appendNode(CNode("twice"));
    const std::vector<std::string> ids = distinctIds(30000, 0);
    appendOnThreads(set, ids, pool);
    ASSERT_EQ(set.nodeCount(), static_cast<std::int32_t>(held + 2 + ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
      ASSERT_EQ(set.findNode(ids[i]), static_cast<std::int32_t>(held + 2 + i)) << ids[i];
      ASSERT_EQ(set.node(static_cast<std::int32_t>(held + 2 + i)).id(), ids[i]);
    }
    EXPECT_EQ(set.findNode("twice"), static_cast<std::int32_t>(held));
    EXPECT_EQ(set.findNode("30001"), -1);
    const std::int32_t count = set.nodeCount();
    bool appended = false;
    EXPECT_EQ(set.findOrAppendNode("next", nodeIdKey("next"), appended), count);
    EXPECT_TRUE(appended);
  }
}

// Whichever allocation fails, the set is left as it was and goes on.
TEST(NodeSet, NewNodesThatCannotAllFitLeaveTheSetAsItWas) {
  CWorkerPool pool(4);
  const std::vector<std::string> held = distinctIds(300, 1000000);
  const std::vector<std::string> ids = distinctIds(9000, 0, 500);
  for (int failing = 1;; ++failing) {
    CNodeSet set(CNodeSetKey("agent"));
    for (const std::string& id : held) set.appendNode(CNode(id));
    gAllocationsBeforeFailure = failing;
    bool failed = false;
    try {
      appendOnThreads(set, ids, pool);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    gAllocationsBeforeFailure = 0;
    if (!failed) {
      EXPECT_GT(failing, 1);
      break;
    }
    ASSERT_EQ(set.nodeCount(), static_cast<std::int32_t>(held.size())) << "allocation " << failing;
    for (std::size_t i = 0; i < held.size(); i += 97) ASSERT_EQ(set.findNode(held[i]), static_cast<std::int32_t>(i));
    ASSERT_EQ(set.findNode(ids[0]), -1);
    appendOnThreads(set, ids, pool);
    ASSERT_EQ(set.findNode(ids.back()), static_cast<std::int32_t>(held.size() + ids.size() - 1));
  }
}
