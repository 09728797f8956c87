#include "base/borrowing_array.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "base/test_support.h"

namespace {

using Texts = std::vector<std::string>;

Texts contents(const CBorrowingArray<std::string>& array) { return {array.begin(), array.end()}; }

// Throws when copied from "bad".
struct CPicky {
  explicit CPicky(std::string made) : text(std::move(made)) {}
  CPicky(const CPicky& other) : text(other.text) {
    if (text == "bad") throw std::runtime_error("bad");
  }
  CPicky(CPicky&&) noexcept = default;
  CPicky& operator=(const CPicky&) = default;
  CPicky& operator=(CPicky&&) noexcept = default;
  std::string text;
};

}  // namespace

// An array in a lent slice stays there while it fits, moves out whole when it
// grows past it, and leaves the slice to its lender.
TEST(BorrowingArray, StaysInItsSliceUntilItOutgrowsIt) {
  std::allocator<std::string> lender;
  std::string* slice = lender.allocate(3);
  {
    auto array = CBorrowingArray<std::string>::borrowing(slice, 3);
    array.emplace_back("a long text that does not fit a short string");
    array.emplace(array.begin(), "first");
    array.emplace_back("last");
    EXPECT_EQ(array.begin(), slice);
    EXPECT_EQ(contents(array), (Texts{"first", "a long text that does not fit a short string", "last"}));
    array.emplace(array.begin() + 1, "second");
    EXPECT_NE(array.begin(), slice);
    EXPECT_EQ(contents(array), (Texts{"first", "second", "a long text that does not fit a short string", "last"}));
    CBorrowingArray<std::string> copy = array;
    EXPECT_NE(copy.begin(), array.begin());
    EXPECT_EQ(contents(copy), contents(array));
  }
  {
    auto array = CBorrowingArray<std::string>::borrowing(slice, 3);
    array.push_back("x");
    array.clear();
    EXPECT_TRUE(array.empty());
    array.push_back("y");  // memory of its own now
    EXPECT_NE(array.begin(), slice);
  }
  lender.deallocate(slice, 3);
}

TEST(BorrowingArray, InsertsAnywhereInOrder) {
  CBorrowingArray<std::string> array;
  Texts expected;
  for (int i = 0; i < 200; ++i) {
    const std::size_t at = static_cast<std::size_t>(i * 7) % (expected.size() + 1);
    const std::string text = "element " + std::to_string(i);
    array.emplace(array.begin() + at, text);
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), text);
  }
  EXPECT_EQ(contents(array), expected);
}

// A copy that fails half way leaves the target as it was.
TEST(BorrowingArray, FailedCopyChangesNothing) {
  CBorrowingArray<CPicky> source;
  source.emplace_back("good");
  source.emplace_back("bad");
  CBorrowingArray<CPicky> target;
  target.emplace_back("kept");
  EXPECT_THROW(target = source, std::runtime_error);
  ASSERT_EQ(target.size(), 1u);
  EXPECT_EQ(target[0].text, "kept");
}

// The capacity has 31 bits: asking for more is refused before anything is
// allocated or changed, instead of keeping a cut-down capacity beside
// memory of another size.
TEST(BorrowingArray, RefusesMoreThanItsCapacityHolds) {
  CBorrowingArray<char> array;
  array.push_back('a');
  EXPECT_THROW(array.reserve(std::size_t{1} << 31), std::length_error);
  EXPECT_THROW(array.reserve(std::size_t{1} << 32 | 4), std::length_error);
  ASSERT_EQ(array.size(), 1u);
  EXPECT_EQ(array[0], 'a');
  EXPECT_EQ(array.capacity(), 1u);
}
