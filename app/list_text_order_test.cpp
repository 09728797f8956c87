#include "app/list_text_order.h"

#include "model/test_support.h"

TEST(ListTextOrder, FoldsAToZThenComparesBytes) {
  struct Case {
    std::string_view a, b;
    bool less;
  };
  const Case cases[] = {
      {"agent", "event", true},   {"Event", "agent", false}, {"Zed", "apple", false}, {"age", "agent", true},
      {"agent", "age", false},    {"Bob", "bob", true},      {"bob", "Bob", false},   {"bob", "bob", false},
      {"", "a", true},            {"a", "", false},          {"", "", false},
      // Unsigned bytes: a byte above 127 comes after every ASCII letter, and
      // such bytes are not folded.
      {"z", "\xC9", true},        {"\xE9", "\xC9", false},   {"\xC9", "\xE9", true},
      // '_' lies between the capitals and the small letters: folding decides first.
      {"a_", "aB", true},         {"A_", "ab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " < " + std::string(c.b));
    EXPECT_EQ(listTextLess(c.a, c.b), c.less);
  }
}

TEST(ListTextOrder, SortedInsertKeepsEqualTextsInArrivalOrderAndMatchesTheBulkSort) {
  const std::vector<std::string> arrivals{"task", "Agent", "role", "agent", "event", "AGENT", "b", "B"};
  std::vector<std::string> inserted;
  for (const std::string& text : arrivals) {
    inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(sortedInsertIndex(inserted, text)), text);
  }
  EXPECT_EQ(inserted, (std::vector<std::string>{"AGENT", "Agent", "agent", "B", "b", "event", "role", "task"}));

  std::vector<std::string> sorted = arrivals;
  sortForList(sorted);
  EXPECT_EQ(sorted, inserted);
}
