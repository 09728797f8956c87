/*
 * Pins down the key and descriptor texts, the comparisons that ignore case, and the order of
 * descriptors. Node set names are varied on purpose to show that they reach the texts only.
 */
#include "model/graph_descriptor.h"

#include "base/test_support.h"

TEST(NodeSetKey, TextAndTypeComparisons) {
  EXPECT_EQ(CNodeSetKey("agent").keyText(), "agent");
  EXPECT_EQ(CNodeSetKey("agent", "task").keyText(), "agent : task");
  EXPECT_TRUE(typeEquals(CNodeSetKey("AGENT"), CNodeSetKey("agent", "other")));
  // Blanks are not trimmed, so a trailing one makes another type.
  EXPECT_FALSE(typeEquals("agent ", "agent"));
  EXPECT_TRUE(typeEquals("", ""));

  // Neither is less than the other, which makes the two spellings one key in an ordered container.
  EXPECT_FALSE(typeLess("Agent", "agent"));
  EXPECT_FALSE(typeLess("agent", "Agent"));
  EXPECT_TRUE(typeLess("age", "agent"));
  // As raw bytes 'Z' (90) comes before 'a' (97); lower-casing turns the order round.
  EXPECT_TRUE(typeLess("apple", "Zebra"));
  EXPECT_TRUE(typeLess("z", "\xE9"));  // bytes compare unsigned
}

TEST(GraphDescriptor, Texts) {
  const CGraphDescriptor oneMode("agent", "AGENT", "");
  EXPECT_TRUE(oneMode.isOneMode());
  EXPECT_EQ(oneMode.shortText(), "agent x AGENT");
  EXPECT_EQ(oneMode.fullText(), "agent x AGENT");
  const CGraphDescriptor named(CNodeSetKey("agent", "people"), CNodeSetKey("task"), "g1");
  EXPECT_FALSE(named.isOneMode());
  EXPECT_EQ(named.fullText(), "agent : people x task : g1");
}

TEST(GraphDescriptor, MatchesAndOrder) {
  const CGraphDescriptor stored(CNodeSetKey("agent", "a"), CNodeSetKey("task"), "G");
  EXPECT_TRUE(stored.matches(CGraphDescriptor("Agent", "TASK", "")));
  EXPECT_TRUE(stored.matches(CGraphDescriptor("agent", "task", "G")));
  EXPECT_FALSE(stored.matches(CGraphDescriptor("agent", "task", "g")));
  // Direction counts: source and target are not interchangeable.
  EXPECT_FALSE(stored.matches(CGraphDescriptor("task", "agent", "")));

  EXPECT_TRUE(descriptorLess(CGraphDescriptor("agent", "agent", ""), CGraphDescriptor("agent", "task", "")));
  EXPECT_TRUE(descriptorLess(CGraphDescriptor("agent", "task", "a"), CGraphDescriptor("agent", "task", "b")));
  // These differ only in the source's name, so neither sorts before the other.
  const CGraphDescriptor x(CNodeSetKey("agent", "x"), CNodeSetKey("task"), "g");
  const CGraphDescriptor y(CNodeSetKey("agent", "y"), CNodeSetKey("task"), "g");
  EXPECT_FALSE(descriptorLess(x, y));
  EXPECT_FALSE(descriptorLess(y, x));
}
