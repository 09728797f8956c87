/*
 * Checks the two lookups between data formats and text, value to name and token to value. Names
 * are checked at all eight values and one step past either end; tokens on each of the 22 spellings
 * in mixed letter case, then on near misses that must select nothing.
 */
#include "formats/dl_format.h"

#include "base/test_support.h"

TEST(DlFormat, NamesFollowTheFormatValues) {
  const char* const names[] = {"FULLMATRIX", "BLOCKMATRIX", "LOWERHALF", "UPPERHALF",
                               "NODELIST1",  "NODELIST2",   "EDGELIST1", "EDGELIST2"};
  for (std::int32_t value = 0; value < 8; ++value) {
    EXPECT_EQ(formatName(static_cast<DlFormat>(value)), names[value]);
  }
  // The enum has a fixed underlying type, so the casts of 8 and -1 are well defined.
  EXPECT_NSP(formatName(static_cast<DlFormat>(8)), "Invalid enumerated parse format.");
  EXPECT_NSP(formatName(static_cast<DlFormat>(-1)), "Invalid enumerated parse format.");
}

TEST(DlFormat, TokensSelectFormatsInAnyLetterCase) {
  const std::pair<const char*, DlFormat> cases[] = {
      {"fullmatrix", DlFormat::FULLMATRIX},   {"FM", DlFormat::FULLMATRIX},
      {"Partition", DlFormat::FULLMATRIX},    {"pt", DlFormat::FULLMATRIX},
      {"pr", DlFormat::FULLMATRIX},           {"PS", DlFormat::FULLMATRIX},
      {"BlockMatrix", DlFormat::BLOCKMATRIX}, {"bm", DlFormat::BLOCKMATRIX},
      {"lowerhalf", DlFormat::LOWERHALF},     {"LH", DlFormat::LOWERHALF},
      {"upperhalf", DlFormat::UPPERHALF},     {"uh", DlFormat::UPPERHALF},
      {"nodelist1", DlFormat::NODELIST1},     {"NL1", DlFormat::NODELIST1},
      {"nodelist2", DlFormat::NODELIST2},     {"nl2", DlFormat::NODELIST2},
      {"EDGELIST1", DlFormat::EDGELIST1},     {"el1", DlFormat::EDGELIST1},
      {"edgelist2", DlFormat::EDGELIST2},     {"El2", DlFormat::EDGELIST2},
      {"edgelist", DlFormat::EDGELIST1},      {"NodeList", DlFormat::NODELIST1},
  };
  for (const auto& [token, format] : cases) {
    SCOPED_TRACE(token);
    EXPECT_EQ(formatFromToken(token), format);
  }
  // Only a whole token counts: "el" is a mere prefix of "el1", and the trailing blank in the last
  // entry is not trimmed.
  for (const char* token : {"triangle", "edgelist3", "el", "", "fullmatrix "}) {
    SCOPED_TRACE(token);
    EXPECT_FALSE(formatFromToken(token).has_value());
  }
}
