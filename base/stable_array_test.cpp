#include "base/stable_array.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "base/test_support.h"

namespace {

std::vector<std::string> contents(const CStableArray<std::string>& array) { return {array.begin(), array.end()}; }

// Throws when made from "bad".
struct CPicky {
  explicit CPicky(const std::string& made) : text(made) {
    if (text == "bad") throw std::runtime_error("bad");
  }
  std::string text;
};

}  // namespace

// Across many chunks: every element where it was put, in order, at an
// address that does not change while more are appended.
TEST(StableArray, KeepsElementsInPlaceAcrossChunks) {
  CStableArray<std::string> array;
  std::vector<std::string> expected;
  std::vector<const std::string*> addresses;
  for (int i = 0; i < 100000; ++i) {
    const std::string text = "element number " + std::to_string(i);  // longer than a short string
    addresses.push_back(&array.emplace_back(text));
    expected.push_back(text);
  }
  ASSERT_EQ(array.size(), expected.size());
  EXPECT_EQ(contents(array), expected);
  for (const std::size_t i : {0u, 15u, 16u, 47u, 48u, 65535u, 99999u}) {
    EXPECT_EQ(&array[i], addresses[i]);
    EXPECT_EQ(array[i], expected[i]);
  }

  const CStableArray<std::string> copy = array;
  EXPECT_EQ(contents(copy), expected);
  CStableArray<std::string> moved = std::move(array);
  EXPECT_EQ(&moved[99999], addresses[99999]);
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(array.begin(), array.end());

  for (int i = 0; i < 99990; ++i) moved.pop_back();
  expected.resize(10);
  EXPECT_EQ(contents(moved), expected);
  moved.push_back("again");
  EXPECT_EQ(moved.back(), "again");
  moved.clear();
  EXPECT_TRUE(moved.empty());
  moved = copy;
  EXPECT_EQ(moved.size(), 100000u);
}

TEST(StableArray, AFailedAppendAppendsNothing) {
  CStableArray<CPicky> array;
  for (int i = 0; i < 16; ++i) array.emplace_back("fine");  // the next one starts a chunk
  EXPECT_THROW(array.emplace_back("bad"), std::runtime_error);
  EXPECT_EQ(array.size(), 16u);
  array.emplace_back("after");
  EXPECT_EQ(array.back().text, "after");
}
