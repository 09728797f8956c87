#include "app/list_text_order.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/test_support.h"
#include "base/text.h"
#include "base/worker_pool.h"

TEST(ListTextOrder, FoldsAToZThenComparesBytes) {
  struct Case {
    std::string_view a, b;
    bool less;
  };
  const Case cases[] = {
      {"agent", "event", true},
      {"Event", "agent", false},
      {"Zed", "apple", false},
      {"age", "agent", true},
      {"agent", "age", false},
      {"Bob", "bob", true},
      {"bob", "Bob", false},
      {"bob", "bob", false},
      {"", "a", true},
      {"a", "", false},
      {"", "", false},
      // Unsigned bytes: a byte above 127 comes after every ASCII letter, and
      // such bytes are not folded.
      {"z", "\xC9", true},
      {"\xE9", "\xC9", false},
      {"\xC9", "\xE9", true},
      // '_' lies between the capitals and the small letters: folding decides first.
      {"a_", "aB", true},
      {"A_", "ab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " < " + std::string(c.b));
    EXPECT_EQ(listTextLess(c.a, c.b), c.less);
  }
}

// Long texts are compared a word at a time: the order must stay that of the
// byte-by-byte rule wherever the first difference falls.
TEST(ListTextOrder, LongTextsFollowTheSameRule) {
  const auto reference = [](std::string_view a, std::string_view b) {
    std::string x(a);
    std::string y(b);
    for (char& c : x) c = toLowerAscii(c);
    for (char& c : y) c = toLowerAscii(c);
    if (x != y)
      return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
        return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
      });
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char p, char q) {
      return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
  };
  const std::string base = "agent:n1234567890abcdefXYZ";
  std::vector<std::string> texts{base, base + "0", base.substr(0, 17), "AGENT:N1234567890ABCDEFxyz"};
  for (std::size_t at = 0; at < base.size(); ++at) {
    for (const char c : {'A', 'a', '_', '\xC9', '0'}) {
      std::string text = base;
      text[at] = c;
      texts.push_back(text);
    }
  }
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      SCOPED_TRACE(a + " < " + b);
      ASSERT_EQ(listTextLess(a, b), reference(a, b));
    }
  }
}

TEST(ListTextOrder, SortedInsertKeepsEqualTextsInArrivalOrderAndMatchesTheBulkSort) {
  const CListTexts arrivals{"task", "Agent", "role", "agent", "event", "AGENT", "b", "B"};
  CListTexts inserted;
  for (const std::string_view text : arrivals) inserted.insert(sortedInsertIndex(inserted, text), text);
  EXPECT_EQ(inserted, (CListTexts{"AGENT", "Agent", "agent", "B", "b", "event", "role", "task"}));

  CListTexts sorted = arrivals;
  sortForList(sorted);
  EXPECT_EQ(sorted, inserted);
}

// A Nodes list runs to millions of texts that share long beginnings; the bulk
// sort must give the order of sorting them one comparison at a time, however
// far in the texts first differ, with enough texts sharing a beginning that
// the long path is taken, again and again, deeper into them, and enough in
// all that the pool's threads share it.
TEST(ListTextOrder, TheBulkSortOfManyTextsMatchesAComparisonSort) {
  std::minstd_rand random(11);
  std::vector<std::string> texts;
  const auto number = [&](unsigned below) { return std::to_string(random() % below); };
  for (int i = 0; i < 20000; ++i) texts.push_back("agent:n" + number(100000));
  for (int i = 0; i < 3000; ++i) texts.push_back("organization:department-of-" + number(5000) + "-unit");
  for (int i = 0; i < 1500; ++i) {
    std::string text = "Agent:N" + number(1000);
    if (i % 3 == 0) text = "AGENT:n" + number(1000);
    texts.push_back(text);
  }
  // Texts that end where others go on, zero bytes, bytes above 127, the empty text.
  for (const std::string& odd :
       {std::string("agent:"), std::string("agent:n"), std::string("agent:n\0", 8), std::string("agent:n\0\0x", 10),
        std::string("agent:\xC9"), std::string("agent:_"), std::string("AGENT:"), std::string()}) {
    for (int copy = 0; copy < 3; ++copy) texts.push_back(odd);
  }
  // The bytes on either side of A to Z and a to z, which folding must leave alone.
  for (const char around : {'@', 'A', 'Z', '[', '`', 'a', 'z', '{', '\xC1', '\xE1'}) {
    for (const std::string& odd : {"agent:n" + std::string(1, around), "agent:" + std::string(1, around) + "1"}) {
      for (int copy = 0; copy < 3; ++copy) texts.push_back(odd);
    }
  }
  std::shuffle(texts.begin(), texts.end(), random);

  std::vector<std::string> expected = texts;
  std::stable_sort(expected.begin(), expected.end(), listTextLess);
  CWorkerPool pool(4);
  CListTexts sorted(texts);
  sortForList(sorted, pool);
  ASSERT_EQ(sorted.strings(), expected);
  CListTexts onOne(texts);
  sortForList(onOne);
  EXPECT_EQ(onOne.strings(), expected);

  // Already in order, and in reverse order, the same.
  sortForList(sorted, pool);
  EXPECT_EQ(sorted.strings(), expected);
  CListTexts reversed(std::vector<std::string>(expected.rbegin(), expected.rend()));
  sortForList(reversed, pool);
  EXPECT_EQ(reversed.strings(), expected);
}
