/*
 * Checks the text helpers: comparing, lowering and trimming, numbers to text and back, and the
 * raising of stream errors. Many tests are tables of input and expected result; where a helper has
 * a fast path, its result is compared with a plain reference instead, such as a byte-by-byte loop,
 * std::from_chars or std::to_chars. The tests share no data, but the locale test changes the
 * locale of the whole process and has to put it back.
 */
#include "base/text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>

#include "base/shortest_real.h"
#include "base/test_support.h"

TEST(Text, CaseInsensitiveEqualityFoldsOnlyAToZ) {
  EXPECT_TRUE(equalsNoCase("Agent", "agent"));
  EXPECT_FALSE(equalsNoCase("agent", "agents"));
  EXPECT_TRUE(equalsNoCase("", ""));
  EXPECT_FALSE(equalsNoCase("\xC9", "\xE9"));  // bytes above 127 compare unchanged
  // [ and { differ only in bit 0x20, as A and a do, so folding by that bit without a check for
  // letters would make them equal.
  EXPECT_FALSE(equalsNoCase("[", "{"));
  EXPECT_TRUE(equalsNoCase(static_cast<const char*>("AGENT"), "agent"));
  // A null pointer equals nothing, neither the empty text nor another null.
  EXPECT_FALSE(equalsNoCase(static_cast<const char*>(nullptr), ""));
  EXPECT_FALSE(equalsNoCase(static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)));
}

// Word-at-a-time lowering against the byte rule: every byte value at every
// place of texts of every length up to three words.
TEST(Text, LowerInPlaceLowersOnlyAToZ) {
  for (std::size_t size = 0; size <= 24; ++size) {
    for (int first = 0; first < 256; ++first) {
      std::string text(size, '\0');
      // The step 37 is odd, so as `first` runs through its 256 values each place gets every byte
      // value once, while neighbours differ: first 65 gives 65, 102, 139 and so on.
      for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((first + 37 * i) % 256);
      std::string expected = text;
      for (char& c : expected) c = toLowerAscii(c);
      // Filled with x, so that a byte copyLowered leaves unwritten shows up. The copy is made
      // before lowerInPlace overwrites its source.
      std::string copy(size, 'x');
      copyLowered(copy.data(), text.data(), size);
      ASSERT_EQ(copy, expected) << "size " << size << " first byte " << first;
      lowerInPlace(text);
      ASSERT_EQ(text, expected) << "size " << size << " first byte " << first;
    }
  }
}

TEST(Text, LowerAndTrim) {
  EXPECT_EQ(toLower("Name \xC9Z"), "name \xC9z");
  // Only the ends are trimmed, and only of characters in the second argument: the space inside
  // stays here, and the tabs stay two lines below.
  EXPECT_EQ(trimmed("  a b \r\n", " \r\n"), "a b");
  EXPECT_EQ(trimmed(" \r \n", " \r\n"), "");
  EXPECT_EQ(trimmed("\ta\t", " "), "\ta\t");
  EXPECT_EQ(textFrom(nullptr), "");
  EXPECT_EQ(textFrom("x"), "x");
}

TEST(Text, IntegerToText) {
  EXPECT_EQ(intToText(0), "0");
  EXPECT_EQ(intToText(-12), "-12");
  EXPECT_EQ(intToText(2147483647), "2147483647");
}

// Only exactly 1 takes the singular; 0 and -1 take the plural, which is the noun with an s unless
// a third argument gives it.
TEST(Text, CountsTakeTheNounForThatMany) {
  EXPECT_EQ(countText(1, "node set"), "1 node set");
  EXPECT_EQ(countText(0, "graph"), "0 graphs");
  EXPECT_EQ(countText(2, "edge"), "2 edges");
  EXPECT_EQ(countText(-1, "row"), "-1 rows");
  EXPECT_EQ(countText(1, "matrix", "matrices"), "1 matrix");
  EXPECT_EQ(countText(3, "matrix", "matrices"), "3 matrices");
}

TEST(Text, RealToTextHasSixDigitsAndThreeExponentDigits) {
  // The form is chosen after rounding to six significant digits: 999999.5 rounds up to 1000000,
  // which needs seven, and so becomes 1e+006, while 123456.7 fits as 123457. On the small side
  // 0.0001 is still written out and 0.00001 is not.
  const std::pair<double, const char*> cases[] = {
      {100000, "100000"},
      {1000000, "1e+006"},
      {0.0001, "0.0001"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.3"},
      {0.5, "0.5"},
      {2.25, "2.25"},
      {1234567, "1.23457e+006"},
      {0.00001, "1e-005"},
      {1e100, "1e+100"},
      {1.5e-300, "1.5e-300"},
      {0, "0"},
      {123456.7, "123457"},
      {999999.5, "1e+006"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(realToText(value), expected) << value;
}

TEST(Text, RealToTextIgnoresTheLocale) {
  // Answers null where the system lacks this locale; the checks then run under the locale already
  // set. Where it is there, its decimal sign is a comma, which neither conversion may write or
  // expect.
  const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_EQ(realToText(2.5), "2.5");
  EXPECT_DOUBLE_EQ(textToReal("2.5"), 2.5);
  // Reached even when a check above fails, because EXPECT goes on where ASSERT would leave the
  // test with the German locale still set.
  if (previous != nullptr) std::setlocale(LC_ALL, "C");
}

TEST(Text, TextToRealTakesTheLeadingDecimalNumber) {
  // Reading stops at the first character that cannot continue the number: "1e" is 1 because its
  // exponent has no digits, and "0x1A" is the 0 before the x. Blanks in front are skipped, and
  // text without a leading number gives 0.
  const std::pair<const char*, double> cases[] = {
      {"3.5abc", 3.5}, {"abc", 0}, {"", 0},      {" 2", 2},     {"+4", 4},      {"-1e3", -1000},
      {".5", 0.5},     {"5.", 5},  {"1e", 1},    {"0x1A", 0},   {"inf", 0},     {"nan", 0},
      {"-", 0},        {".", 0},   {"\t\n7", 7}, {"1e-400", 0}, {"2E+2x", 200},
  };
  for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(textToReal(text), expected) << text;
  // Compared with EXPECT_EQ, since EXPECT_DOUBLE_EQ allows a few units in the last place and would
  // accept the largest double for infinity.
  EXPECT_EQ(textToReal("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(textToReal("-1e400"), -std::numeric_limits<double>::infinity());
}

TEST(Text, RealsBeyondTheRangeOfAFloatBecomeTheLargestFloat) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  const std::pair<double, float> cases[] = {
      {1.5, 1.5f},          {-2.0, -2.0f},          {1e39, kLargest},     {-1e39, -kLargest},
      {HUGE_VAL, kLargest}, {-HUGE_VAL, -kLargest}, {kLargest, kLargest}, {1e-50, 0.0f},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(toFiniteFloat(x), expected) << x;
  EXPECT_TRUE(std::isnan(toFiniteFloat(std::nan(""))));
  // The whole chain: "1e400" is read as infinity, cut to the largest float, and written with six
  // digits.
  EXPECT_EQ(realToText(toFiniteFloat(textToReal("1e400"))), "3.40282e+038");
}

TEST(Text, WholeNumberTakesOnlyATokenThatIsANumber) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  // Unlike textToReal, the entire token has to be the number: a blank before it or a letter after
  // it refuses it. A number too large is still a number and becomes the largest float of its sign.
  const std::pair<const char*, std::optional<float>> cases[] = {
      {"7", 7.0f},   {"-2.5", -2.5f}, {"+4", 4.0f},        {".5", 0.5f},          {"5.", 5.0f},
      {"1e3", 1e3f}, {"1E-2", 1e-2f}, {"1e400", kLargest}, {"-1e400", -kLargest}, {"1e-400", 0.0f},
      {"", {}},      {"1.5x", {}},    {" 2", {}},          {"inf", {}},           {"nan", {}},
      {"0x1A", {}},  {"-", {}},       {".", {}},           {"1,5", {}},
  };
  for (const auto& [text, expected] : cases) {
    const float number = wholeNumber(text);
    // NaN is the answer for a refused token. As NaN is unequal even to itself, it is turned into
    // an empty optional before comparing.
    EXPECT_EQ(std::isnan(number) ? std::nullopt : std::optional<float>(number), expected) << text;
  }
}

// Short decimals take a quicker road than the conversion: the same float.
TEST(Text, WholeNumberOfShortDecimalsIsTheConversionsFloat) {
  // A fixed seed, and plain remainders instead of a library distribution, give the same numbers in
  // every run.
  std::mt19937_64 random(5);
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 14);
    const int decimals = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
    std::string number;
    for (int d = 0; d < digits; ++d) number += static_cast<char>('0' + random() % 10);
    // Puts the point `decimals` places from the end: 12345 with 2 becomes 123.45. With as many
    // decimals as digits the point comes first, and a zero is set before it.
    if (decimals > 0) number.insert(number.size() - static_cast<std::size_t>(decimals), ".");
    if (number.front() == '.') number.insert(0, "0");
    double expected = 0;
    std::from_chars(number.data(), number.data() + number.size(), expected);
    // The reference rounds to double and then to float, and the match must be exact, to the last
    // bit.
    ASSERT_EQ(wholeNumber(number), static_cast<float>(expected)) << number;
  }
}

TEST(Text, StreamStateRaisesOnTheThreeSingleFlags) {
  std::ifstream missing("/nonexistent/tabulink/file");
  EXPECT_NSP(checkStreamState(missing), "Could not open the file");

  std::istringstream stream("x");
  stream.setstate(std::ios::eofbit);
  EXPECT_NSP(checkStreamState(stream), "End-of-file stream error");
  // clear() replaces the whole state where setstate() adds to it, so just the one flag is set
  // here.
  stream.clear(std::ios::badbit);
  EXPECT_NSP(checkStreamState(stream), "Bad-bit stream error");
  // The pair a read leaves when it runs into the end of the input: an ordinary end, which must not
  // raise.
  stream.clear(std::ios::eofbit | std::ios::failbit);
  EXPECT_NO_THROW(checkStreamState(stream));
  stream.clear();
  EXPECT_NO_THROW(checkStreamState(stream));
}

// Word compares of overlapping halves: a difference must count wherever it
// falls, at every length around the word sizes.
TEST(Text, SameBytesSeesADifferenceAnywhere) {
  for (std::size_t size = 0; size <= 20; ++size) {
    const std::string text(size, 'a');
    EXPECT_TRUE(sameBytes(text, std::string(size, 'a'))) << size;
    EXPECT_FALSE(sameBytes(text, std::string(size + 1, 'a'))) << size;
    // Moves a single differing byte through every place, so a gap between the compared words would
    // be noticed.
    for (std::size_t at = 0; at < size; ++at) {
      std::string other = text;
      other[at] = 'b';
      EXPECT_FALSE(sameBytes(text, other)) << size << " at " << at;
    }
  }
}

TEST(Text, ShortestRealOfWholeWeightsIsTheGeneralConversions) {
  // Values around the change of form: 99999 keeps its digits, while 100000 is shorter as 1e+05.
  // Negative zero is a whole number too, but must keep its sign.
  for (const float x : {1.0f, 7.0f, 10.0f, 99999.0f, 100000.0f, 1e6f, 0.0f, -0.0f, -3.0f, 2.5f, 16777216.0f}) {
    std::string fast;
    appendShortestReal(fast, x);
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    // to_chars writes no terminating zero, so the text is taken up to the pointer it returns.
    EXPECT_EQ(fast, std::string(buffer, result.ptr)) << x;
  }
}
