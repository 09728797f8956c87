#include "base/utf8.h"

#include <random>

#include "base/test_support.h"

namespace {

int lengthOf(std::string_view bytes) {
  return utf8SequenceLength(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(Utf8, SequenceLengthsAtTheEdgesOfValidity) {
  struct Case {
    std::string_view bytes;
    int length;
  };
  const Case cases[] = {
      {"a", 1},
      {"\xC3\xA9", 2},          // é
      {"\xE4\xB8\xAD", 3},      // 中
      {"\xF0\x9F\x98\x80", 4},  // U+1F600
      {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF, the last
      {"\xC0\x80", 0},          // overlong
      {"\xC1\xBF", 0},          // overlong
      {"\xE0\x9F\xBF", 0},      // overlong
      {"\xF0\x8F\xBF\xBF", 0},  // overlong
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xED\x9F\xBF", 3},      // U+D7FF, just below them
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\x80", 0},               // a continuation byte alone
      {"\xE9", kUtf8Truncated},  // Windows-1252 é at the end of what is at hand
      {"\xE9t", 0},              // ... and before a letter
      {"\xE4\xB8", kUtf8Truncated},
      {"\xC3\xC3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(lengthOf(c.bytes), c.length);
  }
}

TEST(Utf8, EncodesWhatItDecodes) {
  for (const char32_t codePoint :
       {U'\x7F', U'\x80', U'\xE9', U'\x7FF', U'\x800', U'\x4E2D', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
    std::string text;
    appendUtf8(text, codePoint);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const int length = utf8SequenceLength(bytes, text.size());
    ASSERT_EQ(length, static_cast<int>(text.size())) << static_cast<std::uint32_t>(codePoint);
    EXPECT_EQ(utf8CodePoint(bytes, length), codePoint);
  }
}

// The longest valid start, vector by vector, against sequence by sequence,
// for texts of every mix and length around the vectors' widths.
TEST(Utf8, ValidLengthAgreesWithSequenceBySequence) {
  // Valid pieces first, then faults.
  const std::string_view pieces[] = {
      "a",    "bcdefgh", "\xC3\xA9", "\xE2\x82\xAC", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xF0\x9F\x98\x80",
      "\xE9", "\x80",    "\xC0\xAF", "\xED\xA0\x80", "\xE0\x9F\xBF", "\xC3",         "\xE2\x82"};
  std::minstd_rand random(7);
  for (int round = 0; round < 50000; ++round) {
    std::string text;
    const std::size_t count = random() % (round % 2 == 0 ? 40 : 200);
    // Mostly valid pieces, so that faults fall anywhere, late ones too.
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % (random() % 8 == 0 ? 14 : 7)];
    std::size_t expected = 0;
    bool expectedCut = false;
    while (expected < text.size()) {
      const int length =
          utf8SequenceLength(reinterpret_cast<const unsigned char*>(text.data()) + expected, text.size() - expected);
      if (length <= 0) {
        expectedCut = length == kUtf8Truncated;
        break;
      }
      expected += static_cast<std::size_t>(length);
    }
    SCOPED_TRACE(testing::PrintToString(text));
    bool cut = false;
    ASSERT_EQ(validUtf8Length(text, &cut), expected);
    ASSERT_EQ(cut, expectedCut);
  }
}
