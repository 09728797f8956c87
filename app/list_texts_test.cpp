#include "app/list_texts.h"

#include <algorithm>

#include "base/test_support.h"

using Texts = std::vector<std::string>;

TEST(ListTexts, TextsBuiltFromPiecesReadBackAsWritten) {
  CListTexts texts;
  texts.append("agent:");
  texts.append("n1");
  texts.endText();
  texts.push_back("");  // an empty text is an entry like any other
  // Closing with nothing appended still makes an entry, so this call and the push_back above give
  // the two empty texts expected below.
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
  // Each number is an old index: 4 puts "" first, then 3 gives "dddd" and 0 gives "a".
  EXPECT_EQ(texts.reordered({4, 3, 0, 2, 1}).strings(), (Texts{"", "dddd", "a", "ccc", "bb"}));
  texts.clear();
  EXPECT_TRUE(texts.empty());
  texts.push_back("x");
  EXPECT_EQ(texts.strings(), Texts{"x"});
}

// Pieces of every length up to past two words, through many growths of the
// buffer; a copy is a list of its own.
TEST(ListTexts, GrowsAndCopiesWithoutLosingAText) {
  CListTexts texts;
  Texts expected;
  for (std::size_t i = 0; i < 2000; ++i) {
    // Heads run from 0 to 40 letters: i = 43 gives 43 % 41 = 2 letters of 'a' + 17, so the text is
    // "rr43".
    const std::string head(i % 41, static_cast<char>('a' + i % 26));
    const std::string tail = std::to_string(i);
    texts.append(head);
    texts.append(tail);
    texts.endText();
    expected.push_back(head + tail);
  }
  ASSERT_EQ(texts.strings(), expected);
  CListTexts copy = texts;
  copy.insert(1, std::string(100, 'z'));
  copy.push_back("last");
  EXPECT_EQ(texts.strings(), expected);
  EXPECT_EQ(copy[1], std::string(100, 'z'));
  // The insert at 1 moved the old text 1 up to 2.
  EXPECT_EQ(copy[2], expected[1]);
  EXPECT_EQ(copy.size(), expected.size() + 2);
  copy = texts;
  EXPECT_EQ(copy, texts);
}

// Texts made on the threads read back as those appended one by one, after
// the texts there before, empty ones included.
TEST(ListTexts, TextsMadeOnTheThreadsAreThoseAppendedOneByOne) {
  CWorkerPool pool(4);
  const auto textOf = [](std::size_t i) { return i % 7 == 0 ? std::string() : "node " + std::to_string(i); };
  CListTexts one;
  CListTexts many;
  one.push_back("first");
  many.push_back("first");
  constexpr std::size_t kCount = 50000;
  for (std::size_t i = 0; i < kCount; ++i) one.push_back(textOf(i));
  many.appendMany(
      kCount, [&](std::size_t i) { return textOf(i).size(); },
      [&](std::size_t i, char* at) {
        const std::string text = textOf(i);
        std::copy(text.begin(), text.end(), at);
      },
      pool);
  EXPECT_TRUE(one == many);
  EXPECT_EQ(many[kCount], textOf(kCount - 1));
  many.push_back("last");
  EXPECT_EQ(many[kCount + 1], "last");
}
