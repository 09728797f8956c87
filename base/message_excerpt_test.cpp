#include "base/message_excerpt.h"

#include <gtest/gtest.h>

TEST(MessageExcerpt, LongTextsAreCutAndSayHowLongTheyWere) {
  EXPECT_EQ(messageExcerpt(""), "");
  EXPECT_EQ(messageExcerpt(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(messageExcerpt(std::string(201, 'a')), std::string(200, 'a') + "... (201 bytes)");
  // A character of two bytes across the cut is left out whole.
  const std::string accented = std::string(199, 'a') + "\xC3\xA9" + "tail";
  EXPECT_EQ(messageExcerpt(accented), std::string(199, 'a') + "... (205 bytes)");
}
