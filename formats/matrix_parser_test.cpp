/*
 * Checks how text becomes a graph and a graph becomes text, for matrices split by blanks and by
 * commas. Small helpers run a parser over a string or into one, and the tests compare compact
 * summaries: a size such as 2x3, the stored edges as (row,column)=value, and labels joined with
 * '|'. Reading puts edges in the graph but labels in the parser, so a test that looks at labels
 * keeps its parser. Later tests write a graph and read it back, then try matrices of other tools
 * and a very tall one.
 */
#include "formats/matrix_parser.h"

#include <sstream>

#include "base/test_support.h"
#include "base/text.h"
#include "base/tokenizer.h"
#include "model/graph_test_support.h"

using tabulink_testing::peerPath;

using tabulink_testing::dimensionsOf;
using tabulink_testing::edgesOf;
using tabulink_testing::joined;

namespace {

// The tokenizer is made anew for each call, as readGraph expects a fresh one; the parser is the
// caller's, so its label lists can be checked afterwards.
template <typename Parser>
CGraph readText(Parser& parser, std::string_view text) {
  CTokenizer tokenizer(CTokenizer::Text{text});
  CGraph graph;
  parser.readGraph(tokenizer, graph);
  return graph;
}

// Drops the parser and with it the labels, for tests that look at the graph or the error alone.
CGraph readCsv(std::string_view text) {
  CGraphParserCSV<CGraph> parser;
  return readText(parser, text);
}

template <typename Parser>
std::string writeText(const Parser& parser, const CGraph& graph) {
  std::ostringstream out;
  parser.writeGraph(out, graph);
  return out.str();
}

}  // namespace

TEST(MatrixParser, ReadsCellsLabelsAndEmptyFields) {
  struct Case {
    const char* text;
    bool raw;
    const char* dimensions;
    const char* edges;
    const char* columnLabels;
    const char* rowLabels;
  };
  // Split at blanks, 1\t2 3 starts with the field 1\t2, which is no whole number, while its second
  // field is one: the line is a data row labelled 1\t2 with the single cell 3, hence 1x1. In 0,1,0
  // followed by 0,1,0,0,0 the second row runs past the 3 columns with zeros alone, which is
  // allowed and leaves the size at 2x3.
  const Case cases[] = {
      {",a,b\nx,0,1\ny,2,0\n", false, "2x2", "(0,1)=1 (1,0)=2", "a|b", "x|y"},
      {"1,,3\n", false, "1x3", "(0,0)=1 (0,2)=3", "", ""},
      {"1,2,\n", false, "1x2", "(0,0)=1 (0,1)=2", "", ""},
      {",,1\n", false, "1x3", "(0,2)=1", "", ""},
      {"1  2\n", true, "1x3", "(0,0)=1 (0,2)=2", "", ""},
      {"1\t2 3\n", true, "1x1", "(0,0)=3", "", "1\t2"},
      // A named corner cell is one more column label; the row is then short.
      {"id,a,b\nx,0,1\n", false, "1x3", "(0,1)=1", "id|a|b", "x"},
      {"1990,5\n", false, "1x2", "(0,0)=1990 (0,1)=5", "", ""},
      {"x,1,2\ny,0,3\n", false, "2x2", "(0,0)=1 (0,1)=2 (1,1)=3", "", "x|y"},
      {"0,1,0\n0,1,0,0,0\n", false, "2x3", "(0,1)=1 (1,1)=1", "", ""},
      {"0,1,0\n2\n", false, "2x3", "(0,1)=1 (1,0)=2", "", ""},
      {"1,x\n", false, "1x2", "(0,0)=1", "", ""},
      {"2.5e1,-0.5,1e-3\n", false, "1x3", "(0,0)=25 (0,1)=-0.5 (0,2)=0.001", "", ""},
      {" 1,2 \n", false, "1x2", "(0,0)=1 (0,1)=2", "", ""},
      {"\"a,b\",c\n1,2\n", false, "1x2", "(0,0)=1 (0,1)=2", "a,b|c", ""},
      {"1,2\r\n\r\n\n3,4\r\n", false, "2x2", "(0,0)=1 (0,1)=2 (1,0)=3 (1,1)=4", "", ""},
      {"", false, "0x0", "", "", ""},
      {"\n\r\n,,,\n", false, "0x0", "", "", ""},
      {"a,b\n", false, "0x2", "", "a|b", ""},
      // The corner marks labels of any look: numbers, the empty, quoted ones.
      {"labels,101,205\n101,0,1\n205,2,0\n", false, "2x2", "(0,1)=1 (1,0)=2", "101|205", "101|205"},
      {"labels,\"a\"\"b\",\"\"\n\"x\ny\",1,0\n", false, "1x2", "(0,0)=1", "a\"b|", "x\ny"},
      {"labels 1.5 -2\n7 0 3\n", true, "1x2", "(0,1)=3", "1.5|-2", "7"},
      // Alone on its line, not in the corner, or not alone there, it is a
      // label like any other.
      {"labels\nx,1\n", false, "1x1", "(0,0)=1", "labels", "x"},
      {",labels,x\nr,0,1\n", false, "1x2", "(0,1)=1", "labels|x", "r"},
      {"labels2,1\n", false, "1x1", "(0,0)=1", "", "labels2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CGraphParserRaw<CGraph> raw;
    CGraphParserCSV<CGraph> csv;
    // The cast gives both arms of the conditional one base type, so the reference binds to the
    // parser itself and the labels it reads can be checked below.
    CGraphParserT<CGraph>& parser = c.raw ? static_cast<CGraphParserT<CGraph>&>(raw) : csv;
    const CGraph graph = readText(parser, c.text);
    EXPECT_EQ(dimensionsOf(graph), c.dimensions);
    EXPECT_EQ(edgesOf(graph), c.edges);
    EXPECT_EQ(joined(parser.columnLabels), c.columnLabels);
    EXPECT_EQ(joined(parser.rowLabels), c.rowLabels);
  }
}

// Rows in the messages count from 0 and leave out the column-label line: in a,b then 1,2,3 the
// refused row is 0. Empty cells count towards the length, so 0,0,,,7 has 5 columns. A label on one
// of two rows, whether the first or the second, gives a count of 1 and is refused as well.
TEST(MatrixParser, RefusesInconsistentRowsAndLabelCounts) {
  const std::pair<const char*, const char*> cases[] = {
      {"0,1,0\n0,1,0,5\n", "Parsed an inconsistent number of columns: row 1 has 4 columns rather than 3"},
      {"0,1\n0,0\n0,0,,,7\n", "Parsed an inconsistent number of columns: row 2 has 5 columns rather than 2"},
      {"a,b\n1,2,3\n", "Parsed an inconsistent number of columns: row 0 has 3 columns rather than 2"},
      {"x,1,2\n3,4\n", "Incorrect number of row labels."},
      {"1,2\ny,3,4\n", "Incorrect number of row labels."},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_NSP(readCsv(text), message);
  }
}

TEST(MatrixParser, FailedReadKeepsTheRowsBeforeTheFault) {
  CGraphParserCSV<CGraph> parser;
  CTokenizer tokenizer(CTokenizer::Text{"1,0\n0,2\n0,0,3\n"});
  CGraph graph;
  // The first row fixes 2 columns, and the third fails at its non-zero cell in column 2. The two
  // rows before it must already be in the graph when the exception leaves.
  EXPECT_NSP(parser.readGraph(tokenizer, graph),
             "Parsed an inconsistent number of columns: row 2 has 3 columns rather than 2");
  EXPECT_EQ(dimensionsOf(graph), "2x2");
  EXPECT_EQ(edgesOf(graph), "(0,0)=1 (1,1)=2");
}

TEST(MatrixParser, ReadingReplacesTheMatrixAndLabelsButNotTheIdentity) {
  CGraphParserCSV<CGraph> parser;
  CGraph graph;
  graph.descriptor = CGraphDescriptor("agent", "task", "g1");
  graph.setUndirected(true);
  graph.resize(5, 5);
  // This edge and the old row label do not belong to the 1x1 matrix read next; either would show
  // in the checks if reading added to what was there.
  graph.setEdge(4, 4, CAttributeEdge<float>(9.0f));
  parser.rowLabels = {"old"};
  CTokenizer tokenizer(CTokenizer::Text{",a\nx,1\n"});
  parser.readGraph(tokenizer, graph);
  EXPECT_EQ(dimensionsOf(graph), "1x1");
  EXPECT_EQ(edgesOf(graph), "(0,0)=1");
  EXPECT_EQ(joined(parser.rowLabels), "x");
  EXPECT_EQ(graph.descriptor.fullText(), "agent x task : g1");
  EXPECT_TRUE(graph.undirected());
}

TEST(MatrixParser, WritesEveryCellWithCrLf) {
  CGraph graph;
  graph.resize(2, 2);
  graph.setEdge(0, 1, CAttributeEdge<float>(1.5f));
  EXPECT_EQ(writeText(CGraphParserCSV<CGraph>(), graph), "0,1.5\r\n0,0\r\n");
  EXPECT_EQ(writeText(CGraphParserRaw<CGraph>(), graph), "0 1.5\r\n0 0\r\n");

  // Resizing starts the matrix afresh: the 1.5 set at (0,1) above is gone, and the first row
  // expected below has 0 there. 1234567 comes out with six significant digits and a three-digit
  // exponent.
  graph.resize(2, 4);
  graph.setEdge(0, 0, CAttributeEdge<float>(-2.0f));
  graph.setEdge(0, 3, CAttributeEdge<float>(1234567.0f));
  graph.setEdge(1, 2, CAttributeEdge<float>(0.25f));
  graph.setEdge(1, 7, CAttributeEdge<float>(5.0f));  // beyond the columns: not written
  CGraphParserCSV<CGraph> lineFeeds;
  lineFeeds.setLineEnd("\n");
  EXPECT_EQ(writeText(lineFeeds, graph), "-2,0,0,1.23457e+006\n0,0,0.25,0\n");

  CGraph empty;
  EXPECT_EQ(writeText(CGraphParserCSV<CGraph>(), empty), "");
}

// Written texts are remembered by value; many distinct values, some equal
// and some colliding, must each still be written as the text helpers write them.
TEST(MatrixParser, WritesEachValueAsTheTextHelpersDo) {
  CGraph graph;
  graph.resize(3, 3000);
  std::string expected;
  for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
    for (std::int32_t j = 0; j < graph.columnCount(); ++j) {
      // 7919 and 4001 share no factor, so the 3000 columns of a row give 3000 different
      // remainders; divided by 8 and lowered by 100 they lie between -100 and 400 in steps of
      // 0.125. Column 1 of row 0, for example, gives 7919 % 4001 = 3918 and so 389.75. Row 1 is
      // negative zero throughout, one value repeated.
      const float value = i == 1 ? -0.0f : static_cast<float>((j * 7919 + i * 31) % 4001) / 8.0f - 100.0f;
      // Negative zero compares equal to 0, so row 1 needs the second condition to be stored at
      // all.
      if (value != 0.0f || i == 1) graph.setEdge(i, j, CAttributeEdge<float>(value));
      if (j > 0) expected += ',';
      expected += realToText(value);
    }
    expected += "\r\n";
  }
  EXPECT_EQ(writeText(CGraphParserCSV<CGraph>(), graph), expected);
}

TEST(MatrixParser, WritesLabelsAndChecksTheirCounts) {
  CGraph graph;
  graph.resize(2, 2);
  graph.setEdge(1, 0, CAttributeEdge<float>(2.0f));
  CGraphParserCSV<CGraph> parser;
  parser.columnLabels = {"a", "b"};
  // The corner marks the labels; the list left empty is numbered.
  EXPECT_EQ(writeText(parser, graph), "labels,a,b\r\n1,0,0\r\n2,2,0\r\n");
  parser.rowLabels = {"x", "y"};
  EXPECT_EQ(writeText(parser, graph), "labels,a,b\r\nx,0,0\r\ny,2,0\r\n");
  parser.columnLabels.clear();
  EXPECT_EQ(writeText(parser, graph), "labels,1,2\r\nx,0,0\r\ny,2,0\r\n");

  std::ostringstream out;
  parser.rowLabels = {"x"};
  EXPECT_NSP(parser.writeGraph(out, graph), "Incorrect number of row labels.");
  // Both lists are wrong now, one row label for 2 rows and three column labels for 2 columns, and
  // the column message comes first. The stream must still be empty after both failures.
  parser.columnLabels = {"a", "b", "c"};
  EXPECT_NSP(parser.writeGraph(out, graph), "Incorrect number of column labels.");
  EXPECT_EQ(out.str(), "");
}

TEST(MatrixParser, WrittenMatricesReadBackTheSame) {
  CGraph graph;
  graph.resize(3, 5);
  graph.setEdge(0, 4, CAttributeEdge<float>(0.5f));
  graph.setEdge(1, 0, CAttributeEdge<float>(-7.0f));
  graph.setEdge(2, 2, CAttributeEdge<float>(3e-5f));
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "csv");
    CGraphParserRaw<CGraph> rawParser;
    CGraphParserCSV<CGraph> csvParser;
    CGraphParserT<CGraph>& parser = raw ? static_cast<CGraphParserT<CGraph>&>(rawParser) : csvParser;
    parser.rowLabels = {"r0", "r1", "r2"};
    parser.columnLabels = {"c0", "c1", "c2", "c3", "c4"};
    const CGraph back = readText(parser, writeText(parser, graph));
    EXPECT_EQ(dimensionsOf(back), "3x5");
    EXPECT_EQ(edgesOf(back), edgesOf(graph));
    EXPECT_EQ(joined(parser.rowLabels), "r0|r1|r2");
    EXPECT_EQ(joined(parser.columnLabels), "c0|c1|c2|c3|c4");
  }
}

// Labels that a reader would take for cells, split, trim or take for a
// quote: each written so that it reads back as written.
TEST(MatrixParser, LabelsOfAnyLookReadBackAsWritten) {
  const std::vector<std::string> labels = {
      "101",        "2.5e3",  "-7",          "",        "a,b",   "a b",
      "say \"hi\"", "\"",     "two\nlines",  " outer ", "\ttab", "'s-Hertogenbosch",
      "'t Zandt'",  "labels", "\xC3\xA4nne",
  };
  CGraph graph;
  const auto n = static_cast<std::int32_t>(labels.size());
  graph.resize(n, n);
  // One edge in each row and each column, the last wrapping round: with 15 labels, row 14 holds
  // (14,0)=15. A label taken for a cell, or a cell for a label, would move or change an edge.
  for (std::int32_t i = 0; i < n; ++i) graph.setEdge(i, (i + 1) % n, CAttributeEdge<float>(static_cast<float>(i + 1)));
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "csv");
    CGraphParserRaw<CGraph> rawParser;
    CGraphParserCSV<CGraph> csvParser;
    CGraphParserT<CGraph>& parser = raw ? static_cast<CGraphParserT<CGraph>&>(rawParser) : csvParser;
    parser.rowLabels = labels;
    parser.columnLabels = std::vector<std::string>(labels.rbegin(), labels.rend());
    const std::string text = writeText(parser, graph);
    const CGraph back = readText(parser, text);
    EXPECT_EQ(edgesOf(back), edgesOf(graph)) << text;
    EXPECT_EQ(parser.rowLabels, labels);
    EXPECT_EQ(parser.columnLabels, std::vector<std::string>(labels.rbegin(), labels.rend()));
  }
}

TEST(MatrixParser, CellsBeyondTheRangeOfAWeightReadAsTheLargestWeight) {
  // Read as infinities, they would be saved as "inf", which reads back as a label.
  const CGraph graph = readCsv("1e39,-24444444444444444444444444444444444444444,1e999\n");
  // 1e39 is above the largest float, about 3.40282e38, and is held at that value, as the long
  // negative number is with its sign kept. Written with six digits it reads back slightly below
  // the maximum, and prints the same.
  EXPECT_EQ(edgesOf(graph), "(0,0)=3.40282e+038 (0,1)=-3.40282e+038 (0,2)=3.40282e+038");
  CGraphParserCSV<CGraph> parser;
  const CGraph back = readText(parser, writeText(parser, graph));
  EXPECT_EQ(edgesOf(back), edgesOf(graph));
  EXPECT_TRUE(parser.rowLabels.empty());
}

// The blank-separated matrices of another tool, read by our rules: a comment
// line is a label line and a pipe a cell, which their authors did not mean.
TEST(MatrixParser, ReadsTheBlankSeparatedMatricesOfPeers) {
  struct Case {
    const char* file;
    const char* dimensions;
    const char* edges;
    const char* columnLabels;
  };
  // In the first two files the words of the comment line set the column count: 6 labels give 6
  // columns though no edge lies beyond column 2. The third gives no labels, so its first row sets
  // the 5 columns.
  const Case cases[] = {
      {"csv/socnetv/TinyAdj_Undir_N3.adj", "3x6", "(0,1)=1 (1,0)=1 (1,2)=1 (2,1)=1",
       "#|unweighted,|undirected,|symmetric,|diagonal|zeros"},
      {"csv/socnetv/TinyAdj_Weighted_Dir_N3.adj", "3x7", "(0,1)=2.5 (1,2)=1.5 (2,0)=3",
       "#|weighted,|non-symmetric|\xE2\x86\x92|directed,|diagonal|zeros"},
      {"csv/socnetv/TinyAdj_Dir_N3_E4_clucof.adj", "3x5", "(0,4)=1 (1,0)=1 (1,4)=1 (2,0)=1 (2,2)=1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = peerPath(c.file);
    SKIP_WITHOUT_PEERS(path);
    CGraphParserRaw<CGraph> parser;
    CTokenizer tokenizer(path);
    CGraph graph;
    parser.readGraph(tokenizer, graph);
    EXPECT_EQ(dimensionsOf(graph), c.dimensions);
    EXPECT_EQ(edgesOf(graph), c.edges);
    EXPECT_EQ(joined(parser.columnLabels), c.columnLabels);
    EXPECT_TRUE(parser.rowLabels.empty());
  }

  const std::string path = peerPath("csv/socnetv/Galaskiewicz_CEOs_and_clubs_affiliation_network_data.2sm");
  SKIP_WITHOUT_PEERS(path);
  CGraphParserRaw<CGraph> parser;
  CTokenizer tokenizer(path);
  CGraph graph;
  parser.readGraph(tokenizer, graph);
  EXPECT_EQ(dimensionsOf(graph), "26x15");
  EXPECT_EQ(graph.edgeCount(), 98);
  // 23 characters hold the first three edges: 7 for each and 2 blanks between them.
  EXPECT_EQ(edgesOf(graph).substr(0, 23), "(0,2)=1 (0,3)=1 (0,8)=1");
}

TEST(MatrixParser, ReadsTheCommaSeparatedSheetsOfPeers) {
  const std::string matrix = peerPath("csv/manynet/test_matrix.csv");
  SKIP_WITHOUT_PEERS(matrix);
  CGraphParserCSV<CGraph> parser;
  CTokenizer tokenizer(matrix);
  CGraph graph;
  parser.readGraph(tokenizer, graph);
  EXPECT_EQ(dimensionsOf(graph), "4x4");
  EXPECT_EQ(graph.edgeCount(), 16);
  EXPECT_EQ(joined(parser.columnLabels), "Abruzzo|Campania|Calabria|Puglia");
  EXPECT_FLOAT_EQ(graph.findEdge(1, 3)->value, 0.69f);

  // A semicolon list is no comma matrix: one label, and every line a row label.
  const std::string semicolons = peerPath("csv/manynet/testCSVSemiColon.csv");
  CTokenizer semicolonTokens(semicolons);
  // Graph and parser are used again, so the 16 edges read before must give way. Without a comma
  // each line is one field, and 1;2;1 does not read completely as a number: it becomes a row label
  // with no cells after it.
  parser.readGraph(semicolonTokens, graph);
  EXPECT_EQ(dimensionsOf(graph), "3x1");
  EXPECT_EQ(graph.edgeCount(), 0);
  EXPECT_EQ(joined(parser.columnLabels), "From;To;Weight");
  EXPECT_EQ(joined(parser.rowLabels), "1;2;1|2;1;2|2;3;3");
}

// A row a line, 50,000 of them: each row once moved every row before it,
// and this read took seconds.
TEST(MatrixParser, ATallMatrixReadsInLinearTime) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += i % 7 == 0 ? "1\n" : "0\n";
  const CGraph graph = readCsv(text);
  EXPECT_EQ(graph.rowCount(), 50000);
  EXPECT_EQ(graph.columnCount(), 1);
  // Rows 0, 7, 14 and so on up to 49994 hold a 1: 50000 / 7 rounds down to 7142, and row 0 adds
  // one, 7143 in all.
  EXPECT_EQ(graph.edgeCount(), 50000 / 7 + 1);
  EXPECT_NE(graph.findEdge(49994, 0), nullptr);
}
