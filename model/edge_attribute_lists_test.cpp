#include "model/attribute_edge.h"

#include <thread>
#include <vector>

#include "base/test_support.h"

using Edge = CAttributeEdge<float>;

// Each edge owns its list: copies are independent, a move takes the list
// along, and a list freed with its edge comes back empty to the next one.
TEST(EdgeAttributeLists, EveryEdgeOwnsItsList) {
  Edge first(1);
  first.mutableAttributes().emplace_back("note", CData("a"));
  Edge copy = first;
  copy.mutableAttributes().emplace_back("more", CData("b"));
  EXPECT_EQ(first.attributes().size(), 1u);
  EXPECT_EQ(copy.attributes().size(), 2u);

  Edge moved = std::move(copy);
  EXPECT_TRUE(copy.attributes().empty());  // a moved-from edge has none
  EXPECT_EQ(moved.attributes().size(), 2u);
  moved = first;
  EXPECT_EQ(moved.attributes().size(), 1u);
  EXPECT_EQ(moved.attributes()[0].name, "note");

  {
    Edge passing(2);
    passing.mutableAttributes().emplace_back("gone", CData("c"));
  }
  Edge next(3);
  EXPECT_TRUE(next.mutableAttributes().empty());
  EXPECT_TRUE(Edge(4).attributes().empty());
}

// Edges on several threads make, copy and free lists at once.
TEST(EdgeAttributeLists, ThreadsShareTheTable) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) {
        Edge edge(static_cast<float>(i));
        edge.mutableAttributes().emplace_back("thread", CData(static_cast<double>(t)));
        const Edge copy = edge;
        ASSERT_EQ(copy.attributes().size(), 1u);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}
