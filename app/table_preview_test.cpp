/*
 * Checks table previews against small files: the cells and format found, the stop at the row
 * limit, and what is left after a failure. The fixture writes each content to one path in its
 * temporary directory and previews it from there. Two tests loop over case tables and put the
 * case's name in the trace.
 */
#include "app/table_preview.h"

#include "base/test_support.h"

using namespace tabulink_testing;

namespace {

using Texts = std::vector<std::string>;

class TablePreviewTest : public ::testing::Test {
protected:
  CTablePreview preview(std::string_view content, CTableFormat format = {}, int rowLimit = kPreviewRows) {
    const std::string path = dir_.file("table.csv");
    writeFile(path, content);
    return readTablePreview(CTable(path, format), rowLimit);
  }

  TempDir dir_;
};

TEST_F(TablePreviewTest, ShowsTheHeaderAndRowsAsTheCommandsReadThem) {
  struct Case {
    const char* name;
    std::string content;
    CTableFormat format;
    char delimiter;
    std::string encoding;
    Texts header;
    std::vector<Texts> rows;
  };
  // In "x;;Z" the skipped delimiter moves Z from field 1 to field 2, so cell 1 stays empty. The
  // UTF-16 content needs its length, 18, because it holds zero bytes, and its literal is split so
  // that the A is not taken into the \xFE escape.
  const Case cases[] = {
      {"comma", "Name, Boss \r\n Alice ,CAROL\r\n", {}, ',', "UTF-8", {"name", "boss"}, {{"alice", "carol"}}},
      {"semicolon", "a;b;c\nx;;Z\n", {}, ';', "UTF-8", {"a", "b", "c"}, {{"x", "", "z"}}},
      {"tab", "a\tb\nx y\tz\n", {}, '\t', "UTF-8", {"a", "b"}, {{"x y", "z"}}},
      {"given delimiter", "a|b,c\nx|y,z\n", {TextEncoding::Detect, '|'}, '|', "UTF-8", {"a", "b,c"}, {{"x", "y,z"}}},
      {"quoted over lines", "a,b\n\"x\ny\",z\n", {}, ',', "UTF-8", {"a", "b"}, {{"x\ny", "z"}}},
      {"UTF-16 by its mark",
       std::string("\xFF\xFE"
                   "A\0,\0b\0\n\0x\0,\0y\0\n\0",
                   18),
       {},
       ',',
       "UTF-16LE",
       {"a", "b"},
       {{"x", "y"}}},
      {"Windows-1252 given",
       "a,b\n\xE9,y\n",
       {TextEncoding::Windows1252, 0},
       ',',
       "Windows-1252",
       {"a", "b"},
       {{"\xC3\xA9", "y"}}},
      {"header only", "a,b\n", {}, ',', "UTF-8", {"a", "b"}, {}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const CTablePreview seen = preview(each.content, each.format);
    EXPECT_EQ(seen.header, each.header);
    std::vector<Texts> rows;
    for (const CTablePreviewRow& row : seen.rows) rows.push_back(row.cells);
    EXPECT_EQ(rows, each.rows);
    EXPECT_EQ(seen.delimiter, each.delimiter);
    EXPECT_EQ(seen.encoding, each.encoding);
    EXPECT_EQ(seen.delimiterDetected, each.format.delimiter == 0);
    EXPECT_EQ(seen.encodingDetected, each.format.encoding == TextEncoding::Detect);
    EXPECT_EQ(seen.failure, "");
    EXPECT_FALSE(seen.moreRows);
  }
}

TEST_F(TablePreviewTest, ReadsOnlyTheRowsItShowsAndSaysThereAreMore) {
  std::string content = "a,b\n";
  for (int row = 0; row < 60; ++row) content += "x" + std::to_string(row) + ",y\n";
  content += "\"unclosed,never read\n";
  const CTablePreview seen = preview(content);
  ASSERT_EQ(seen.rows.size(), std::size_t{kPreviewRows});
  EXPECT_TRUE(seen.moreRows);
  EXPECT_EQ(seen.rows.front().line, 2);
  EXPECT_EQ(seen.rows.back().cells, (Texts{"x49", "y"}));
  EXPECT_EQ(seen.rows.back().line, 51);
  EXPECT_EQ(seen.failure, "");

  // The limit is checked only once another row's first token is found, so exactly 3 rows at a
  // limit of 3 leave moreRows false.
  EXPECT_EQ(preview("a\n1\n2\n3\n", {}, 3).moreRows, false);
}

TEST_F(TablePreviewTest, MarksTheLineWhereTheReadFailsAndKeepsTheRowsBefore) {
  struct Case {
    const char* name;
    std::string content;
    CTableFormat format;
    std::size_t rowsKept;
    std::int64_t failedLine;
    std::string failure;
  };
  const Case cases[] = {
      {"invalid UTF-8", "a,b\nx,y\nz,\xFF\n", {TextEncoding::Utf8, 0}, 1, 3, "Invalid UTF-8 in line 3"},
      {"unclosed quote in a row", "a,b\nx,y\n\"z,w\n", {}, 1, 3, "No closing quotation mark in the line: \"z,w"},
      {"unclosed quote in the header", "a,\"b\n", {}, 0, 1, "No closing quotation mark in the line: a,\"b"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const CTablePreview seen = preview(each.content, each.format);
    EXPECT_EQ(seen.rows.size(), each.rowsKept);
    EXPECT_EQ(seen.failedLine, each.failedLine);
    EXPECT_EQ(seen.failure, each.failure);
  }
  const CTablePreview missing = readTablePreview(CTable(dir_.file("missing.csv")));
  EXPECT_EQ(missing.failure, "Could not open the file");
  EXPECT_EQ(missing.failedLine, 1);
}

}  // namespace
