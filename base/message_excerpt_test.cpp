/*
 * Checks both cuts at their limits: 200 bytes for a text and 20 entries for a list.
 */
#include "base/message_excerpt.h"

#include <gtest/gtest.h>

TEST(MessageExcerpt, LongTextsAreCutAndSayHowLongTheyWere) {
  EXPECT_EQ(messageExcerpt(""), "");
  EXPECT_EQ(messageExcerpt(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(messageExcerpt(std::string(201, 'a')), std::string(200, 'a') + "... (201 bytes)");
  // A character of two bytes across the cut is left out whole.
  const std::string accented = std::string(199, 'a') + "\xC3\xA9" + "tail";
  // Byte 200 is 0xA9, a continuation byte, so the cut steps back to 199; the length told is that
  // of the whole text, 199 + 2 + 4 = 205.
  EXPECT_EQ(messageExcerpt(accented), std::string(199, 'a') + "... (205 bytes)");
}

TEST(MessageExcerpt, LongListsAreCutAndSayHowManyWereLeftOut) {
  const auto numbers = [](int count) {
    std::vector<std::string> texts;
    for (int i = 1; i <= count; ++i) texts.push_back(std::to_string(i));
    return texts;
  };
  const std::string twenty = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20";
  // What is left out is the total less the entries shown: 10000 - 20 = 9980.
  const std::pair<int, std::string> cases[] = {
      {0, ""}, {1, "1"}, {20, twenty}, {21, twenty + ", ... and 1 more"}, {10000, twenty + ", ... and 9980 more"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(messageList(numbers(count)), text) << count;
}
