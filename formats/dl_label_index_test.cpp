#include "formats/dl_label_index.h"

#include "model/test_support.h"
#include "model/text.h"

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
    labels.push_back("label" + intToText(n));
    index.add(static_cast<std::int64_t>(labels.size()));
  }
  EXPECT_EQ(index.find("first"), 1);
  for (int n = 0; n < 20000; n += 997) {
    SCOPED_TRACE(n);
    EXPECT_EQ(index.find("label" + intToText(n)), n + 2);
  }
  EXPECT_EQ(index.find("label20000"), 0);
}
