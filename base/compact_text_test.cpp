#include "base/compact_text.h"

#include <string>
#include <utility>

#include "base/test_support.h"

namespace {

// Either side of the fifteen bytes kept inside, and NUL bytes, which are text.
const std::string kTexts[] = {
    "", "a", std::string("a\0b", 3), "fifteen bytes!!", "sixteen bytes!!!", std::string(300, 'x') + "end"};

}  // namespace

TEST(CompactText, KeepsTextThroughCopiesMovesAndAssignment) {
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text.size());
    CCompactText original(text);
    EXPECT_EQ(original.view(), text);
    EXPECT_EQ(original.size(), text.size());
    EXPECT_EQ(original.empty(), text.empty());

    CCompactText copy(original);
    CCompactText moved(std::move(copy));
    EXPECT_EQ(moved.view(), text);
    EXPECT_TRUE(copy.empty());

    for (const std::string& before : kTexts) {
      CCompactText assigned(before);
      assigned = original;
      EXPECT_EQ(assigned.view(), text);
      CCompactText movedInto(before);
      movedInto = CCompactText(text);
      EXPECT_EQ(movedInto.view(), text);
    }
    EXPECT_EQ(original.view(), text);
  }
}

// A text may be given a part of itself, inline or on the heap.
TEST(CompactText, TakesAPartOfItself) {
  for (const std::string& text : kTexts) {
    if (text.size() < 2) continue;
    SCOPED_TRACE(text.size());
    CCompactText compact(text);
    compact.assign(compact.view().substr(1));
    EXPECT_EQ(compact.view(), text.substr(1));
    const CCompactText& itself = compact;
    compact = itself;
    EXPECT_EQ(compact.view(), text.substr(1));
  }
}
