/*
 * Checks the label index through its public calls: duplicates and misses, growth far beyond the
 * first table size, and labels on either side of the line between direct and hashed keys.
 */
#include "formats/dl_label_index.h"

#include "base/test_support.h"
#include "base/text.h"

TEST(DlLabelIndex, LabelsStandForTheirLastPosition) {
  std::vector<std::string> labels = {"a", "b", "a", "", "B"};
  CDlLabelIndex index(labels);
  EXPECT_EQ(index.find("a"), 3);
  EXPECT_EQ(index.find("b"), 2);
  EXPECT_EQ(index.find(""), 4);
  EXPECT_EQ(index.find("B"), 5);
  EXPECT_EQ(index.find("c"), 0);
  EXPECT_EQ(index.find("a "), 0);
}

TEST(DlLabelIndex, GrowsWithTheLabelsAddedToItsList) {
  std::vector<std::string> labels = {"first"};
  CDlLabelIndex index(labels);
  for (int n = 0; n < 20000; ++n) {
    // The append may move the strings, but the index refers to the vector itself and so still
    // reads the right text.
    labels.push_back("label" + intToText(n));
    index.add(static_cast<std::int64_t>(labels.size()));
  }
  EXPECT_EQ(index.find("first"), 1);
  for (int n = 0; n < 20000; n += 997) {
    SCOPED_TRACE(n);
    // "first" holds 1, so label0 is at 2 and label997 at 999.
    EXPECT_EQ(index.find("label" + intToText(n)), n + 2);
  }
  EXPECT_EQ(index.find("label20000"), 0);
}

// Labels of up to eight bytes are their own keys; longer ones, and ones that
// hold a NUL, are hashed: none may stand for another.
TEST(DlLabelIndex, ShortAndLongLabelsNeverStandForEachOther) {
  using namespace std::string_literals;
  // Eight bytes is the longest direct key; the ninth byte, or a NUL, forces hashing.
  std::vector<std::string> labels = {"abcdefgh", "abcdefghi", "abcdefg", "abc\0"s, "abc", "\0"s, "", "abcdefgh\0"s};
  CDlLabelIndex index(labels);
  for (std::size_t p = 0; p < labels.size(); ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(index.find(labels[p]), static_cast<std::int64_t>(p) + 1);
  }
  EXPECT_EQ(index.find("abcdefghij"), 0);
  EXPECT_EQ(index.find("abcdefgi"), 0);
  EXPECT_EQ(index.find("\0\0"s), 0);
}
