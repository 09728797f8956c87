#include "app/list_texts.h"

#include <algorithm>

#include "model/test_support.h"

using Texts = std::vector<std::string>;

TEST(ListTexts, TextsBuiltFromPiecesReadBackAsWritten) {
  CListTexts texts;
  texts.append("agent:");
  texts.append("n1");
  texts.endText();
  texts.push_back("");  // an empty text is an entry like any other
  texts.endText();
  texts.push_back("event:e1[size]");
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts.strings(), (Texts{"agent:n1", "", "", "event:e1[size]"}));
  EXPECT_EQ(texts[3], "event:e1[size]");
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "event:e1[size]") - texts.begin(), 3);
  EXPECT_EQ(CListTexts(Texts{"a", "bc"}), (CListTexts{"a", "bc"}));
}

TEST(ListTexts, InsertAndReorderKeepEveryTextWhole) {
  CListTexts texts{"bb", "dddd"};
  texts.insert(0, "a");
  texts.insert(2, "ccc");
  texts.insert(4, "");
  EXPECT_EQ(texts.strings(), (Texts{"a", "bb", "ccc", "dddd", ""}));
  EXPECT_EQ(texts.reordered({4, 3, 0, 2, 1}).strings(), (Texts{"", "dddd", "a", "ccc", "bb"}));
  texts.clear();
  EXPECT_TRUE(texts.empty());
  texts.push_back("x");
  EXPECT_EQ(texts.strings(), Texts{"x"});
}
