#include "formats/dl_reader.h"

#include "formats/dl_test_support.h"

using dl_testing::CDlTextParse;
using dl_testing::parseText;
using tabulink_testing::sourcePath;

namespace {

using Labels = std::vector<std::string>;

constexpr const char* kNonNumeric = "Encountered an unexpected non-numeric value.";
constexpr const char* kCutOff = "Unexpected end of the file in the DL data section.";

std::string fixture(std::string_view name) { return sourcePath("formats/testdata/dl/" + std::string(name)); }

}  // namespace

TEST(DlDataReader, FullMatrixIgnoresLineLayoutAndStoresNoZeros) {
  for (const char* text : {"dl n=2 data:\n1 0\n0 2\n", "dl n=2 data:\n1 0 0 2\n", "dl n=2 data: 1\n0\n\n0 2",
                           "dl n=2 data: 1,0;0=2", "dl n=2 data:\r\n1.0 -0 0e5 2e0\r\n9 9\r\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CDlTextParse(text).edges(), "(0,0)=1 (1,1)=2");
  }
  EXPECT_EQ(CDlTextParse("dl nr=2 nc=3 data: 1 2 3 0 0 -4").edges(), "(0,0)=1 (0,1)=2 (0,2)=3 (1,2)=-4");
  EXPECT_EQ(CDlTextParse("dl n=3 diagonal absent data: 1 2 3 4 5 6").edges(),
            "(0,1)=1 (0,2)=2 (1,0)=3 (1,2)=4 (2,0)=5 (2,1)=6");
}

TEST(DlDataReader, MatrixValuesMustBeWholeNumbers) {
  const std::pair<const char*, const char*> accepted[] = {
      {"7", "7"},
      {"-2.5", "-2.5"},
      {"+4", "4"},
      {".5", "0.5"},
      {"5.", "5"},
      {"1e3", "1000"},
      {"1E-2", "0.01"},
      {"-1.5e+2", "-150"},
      {"1e400", "3.40282e+038"},
      {"-1e400", "-3.40282e+038"},
      {"1e39", "3.40282e+038"},
      {"1e-400", ""},
      {"007", "7"},
      {"'3'", "3"},
  };
  for (const auto& [token, stored] : accepted) {
    SCOPED_TRACE(token);
    const CDlTextParse parse(std::string("dl n=1 data: ") + token);
    EXPECT_EQ(parse.edges(), *stored ? std::string("(0,0)=") + stored : std::string());
  }
  for (const char* token : {"1.5x", "x", "inf", "nan", "0x10", "1e", "--1", "+-1", ".", "-", "1..2", "e5"}) {
    SCOPED_TRACE(token);
    EXPECT_NSP(parseText(std::string("dl n=1 data: ") + token), kNonNumeric);
  }
  // The comma is a delimiter: two values.
  const CDlTextParse comma("dl n=1 nm=2 data: 1,5");
  EXPECT_EQ(comma.edges(1), "(0,0)=5");
  EXPECT_NSP(parseText("dl n=2 data: 1 0 0"), kNonNumeric);
  EXPECT_NSP(parseText("dl n=2 data:"), kNonNumeric);
}

TEST(DlDataReader, HalfMatricesMirrorEveryValue) {
  EXPECT_EQ(CDlTextParse("dl n=3 format=lh data: 1 2 3 4 5 6").edges(),
            "(0,0)=1 (0,1)=2 (0,2)=4 (1,0)=2 (1,1)=3 (1,2)=5 (2,0)=4 (2,1)=5 (2,2)=6");
  EXPECT_EQ(CDlTextParse("dl n=3 format=lh diagonal absent data: 1 2 3").edges(),
            "(0,1)=1 (0,2)=2 (1,0)=1 (1,2)=3 (2,0)=2 (2,1)=3");
  EXPECT_EQ(CDlTextParse("dl n=3 format=uh data: 1 2 3 4 5 6").edges(),
            "(0,0)=1 (0,1)=2 (0,2)=3 (1,0)=2 (1,1)=4 (1,2)=5 (2,0)=3 (2,1)=5 (2,2)=6");
  EXPECT_EQ(CDlTextParse("dl n=3 format=uh diagonal absent data: 1 0 3").edges(), "(0,1)=1 (1,0)=1 (1,2)=3 (2,1)=3");
  // A mirrored cell outside a matrix that is not square stops the read.
  EXPECT_NSP(parseText("dl nr=3 nc=2 format=lh data: 1 2 3 4"),
             "Parse error: edge (1,3) of graph  x  is out of range.");
  EXPECT_NSP(parseText("dl n=3 format=lh data: 1 2 3 4 5"), kNonNumeric);
}

TEST(DlDataReader, EmbeddedLabelsInMatrices) {
  const CDlTextParse full("dl n=2 nm=2 labels embedded data:\n a b\na 1 0\nb 0 2\n A B\n 0 3\n 4 0\n");
  EXPECT_EQ(full.header().columnLabels, (Labels{"a", "b"}));  // the second matrix's column labels are dropped
  EXPECT_EQ(full.header().rowLabels, (Labels{"a", "b"}));     // and its rows carry none
  EXPECT_EQ(full.edges(0), "(0,0)=1 (1,1)=2");
  EXPECT_EQ(full.edges(1), "(0,1)=3 (1,0)=4");

  const CDlTextParse rowsOnly("dl nr=2 nc=3 row labels embedded data: r1 1 2 3 r2 4 5 6");
  EXPECT_EQ(rowsOnly.header().rowLabels, (Labels{"r1", "r2"}));
  EXPECT_TRUE(rowsOnly.header().columnLabels.empty());
  EXPECT_EQ(rowsOnly.edges(), "(0,0)=1 (0,1)=2 (0,2)=3 (1,0)=4 (1,1)=5 (1,2)=6");

  // The half formats read the labels again for every matrix.
  const CDlTextParse half("dl n=2 nm=2 format=lh labels embedded data: x y x 1 y 2 3 p q p 4 q 0 5");
  EXPECT_EQ(half.header().columnLabels, (Labels{"x", "y", "p", "q"}));
  EXPECT_EQ(half.header().rowLabels, (Labels{"x", "y", "p", "q"}));
  EXPECT_EQ(half.edges(1), "(0,0)=4 (1,1)=5");

  EXPECT_NSP(parseText("dl n=2 labels embedded data: a b a 1 0 b 0"), kNonNumeric);
  EXPECT_NSP(parseText("dl n=2 labels embedded data: a b a 1 0"), "Could not read a label.");
  EXPECT_NSP(parseText("dl n=2 col labels embedded data: a"), "Could not read a label.");
  EXPECT_NSP(parseText("dl n=2 format=uh row labels embedded data: a 1 2"), "Could not read a label.");
}

TEST(DlDataReader, EdgeListsTakeAnOptionalWeight) {
  const std::pair<const char*, const char*> lines[] = {
      {"1 2", "(0,1)=1"},
      {"1 2 0", "(0,1)=0"},
      {"1 2 abc", "(0,1)=0"},
      {"1 2 1e-5", "(0,1)=1e-005"},
      {"1 2 -3.5x", "(0,1)=-3.5"},
      {"1 2 7 8 9", "(0,1)=7"},
      {"1\n2 4", "(0,1)=4"},
      {"1 2\n1 2 6", "(0,1)=6"},
      {"3.9 1.2", "(2,0)=1"},
      {"1 2\n\n\n2 1", "(0,1)=1 (1,0)=1"},
      // The last weight of a cell wins, across changes of weight in between.
      {"1 2 5\n2 1\n1 2 7\n3 3 7\n1 2", "(0,1)=1 (1,0)=1 (2,2)=7"},
  };
  for (const auto& [data, edges] : lines) {
    SCOPED_TRACE(data);
    EXPECT_EQ(CDlTextParse(std::string("dl n=3 format=el1 data:\n") + data).edges(), edges);
  }
  // Line formats start every record on a line of its own.
  EXPECT_EQ(CDlTextParse("dl n=3 format=el1 data: 3 3\n1 2").edges(), "(0,1)=1");
}

TEST(DlDataReader, EdgeListMatricesEndAtSeparatorLines) {
  const CDlTextParse parse("dl n=3 nm=3 format=el1 matrix labels: a b c data:\n1 2\n||\n2 3\n#\n3 1\n");
  ASSERT_EQ(parse.graphs().size(), 3u);
  EXPECT_EQ(parse.graph(0).id(), "a");
  EXPECT_EQ(parse.edges(0), "(0,1)=1");
  EXPECT_EQ(parse.graph(1).id(), "b");
  EXPECT_EQ(parse.edges(1), "(1,2)=1");
  EXPECT_EQ(parse.edges(2), "(2,0)=1");
  EXPECT_EQ(CDlTextParse("dl n=3 format=el1 data:\n1 2\n| more\n2 3\n").edges(), "(0,1)=1");

  // Tulip's "!" ends a matrix on a line of its own; with more on its line it
  // is a node's label, and a source alone on its line still takes its target
  // from the next.
  const CDlTextParse bang("dl n=4 nm=2 format=el1 labels embedded data:\na b 2\n  !  \nb c\n! a\nc\n!\n");
  ASSERT_EQ(bang.graphs().size(), 2u);
  EXPECT_EQ(bang.edges(0), "(0,1)=2");
  EXPECT_EQ(bang.edges(1), "(1,2)=1 (2,3)=1 (3,0)=1");
  EXPECT_EQ(bang.header().rowLabels, (Labels{"a", "b", "c", "!"}));
  EXPECT_NSP(parseText("dl n=3 format=el1 labels embedded data:\na b\nc\n!\n"),
             "Parse error: edge (3,4) of graph  x  is out of range.");

  // The end of the file ends every matrix still to come.
  const CDlTextParse early("dl n=2 nm=3 format=el1 data:\n1 2\n");
  ASSERT_EQ(early.graphs().size(), 3u);
  EXPECT_EQ(early.edges(2), "");
}

TEST(DlDataReader, EmbeddedLabelsInEdgeLists) {
  const CDlTextParse parse{std::string(tabulink_testing::readFile(fixture("two_edge_lists.dl")))};
  ASSERT_EQ(parse.graphs().size(), 2u);
  EXPECT_EQ(parse.graph(0).descriptor.fullText(), "agent x agent : friends");
  EXPECT_EQ(parse.edges(0), "(0,1)=2.5 (1,2)=1 (2,0)=0");
  EXPECT_EQ(parse.graph(1).descriptor.fullText(), "agent x agent : foes");
  EXPECT_EQ(parse.edges(1), "(0,0)=0.03 (3,0)=-1");
  EXPECT_EQ(parse.header().rowLabels, (Labels{"ann", "bob", "carl", "dave"}));
  EXPECT_EQ(parse.header().columnLabels, (Labels{"ann", "bob", "carl", "dave"}));

  // Header labels come first; one given twice stands for its last position.
  const CDlTextParse known("dl n=3 format=el1 labels: a b a labels embedded data:\na b\nb 'a'\n");
  EXPECT_EQ(known.edges(), "(1,2)=1 (2,1)=1");
  EXPECT_EQ(known.header().rowLabels, (Labels{"a", "b", "a"}));
  // Labels are case-sensitive: "A" is a new label, the fourth, beyond n = 3.
  EXPECT_NSP(parseText("dl n=3 format=el1 labels: a b c labels embedded data:\na A\n"),
             "Parse error: edge (1,4) of graph  x  is out of range.");

  const CDlTextParse twoMode("dl nr=2 nc=3 format=el2 labels embedded data:\nann x 2\nbob y\nann bob\n");
  EXPECT_EQ(twoMode.edges(), "(0,0)=2 (0,2)=1 (1,1)=1");
  EXPECT_EQ(twoMode.header().rowLabels, (Labels{"ann", "bob"}));
  EXPECT_EQ(twoMode.header().columnLabels, (Labels{"x", "y", "bob"}));

  // Only the row side embedded: targets are numbers.
  EXPECT_EQ(CDlTextParse("dl n=2 format=el1 row labels embedded data:\nann 2\n").edges(), "(0,1)=1");
}

TEST(DlDataReader, NodeLists) {
  const CDlTextParse parse("dl n=3 format=nl1 labels embedded data:\nann bob carl\n");
  EXPECT_EQ(parse.edges(), "(0,1)=1 (0,2)=1");
  EXPECT_EQ(parse.header().rowLabels, (Labels{"ann", "bob", "carl"}));
  EXPECT_NSP(parseText("dl n=3 format=nl1 labels embedded data:\nann bob carl dave\n"),
             "Parse error: edge (1,4) of graph  x  is out of range.");

  // "#" is no separator in a node list: a row token with nothing after it.
  const CDlTextParse numbers("dl n=3 format=nodelist data: 9\n1 2 3\n#\n2\n2 1,3\n");
  EXPECT_EQ(numbers.edges(), "(0,1)=1 (0,2)=1 (1,0)=1 (1,2)=1");

  const CDlTextParse two("dl n=2 nm=2 format=nl1 matrix labels: a b data:\n1 2\n||\n2 1\n");
  ASSERT_EQ(two.graphs().size(), 2u);
  EXPECT_EQ(two.graph(0).id(), "a");
  EXPECT_EQ(two.edges(0), "(0,1)=1");
  EXPECT_EQ(two.graph(1).id(), "b");
  EXPECT_EQ(two.edges(1), "(1,0)=1");
  const CDlTextParse bang("dl n=4 nm=2 format=nl1 labels embedded data:\na b c\n!\nb a\n! c\n");
  ASSERT_EQ(bang.graphs().size(), 2u);
  EXPECT_EQ(bang.edges(0), "(0,1)=1 (0,2)=1");
  EXPECT_EQ(bang.edges(1), "(1,0)=1 (3,2)=1");

  const CDlTextParse twoMode(tabulink_testing::readFile(fixture("two_mode_node_list.dl")));
  EXPECT_EQ(twoMode.edges(), "(0,1)=1 (0,2)=1 (2,0)=1 (2,1)=1");
  EXPECT_EQ(twoMode.header().rowLabels, (Labels{"ann", "bob", "carl"}));
  EXPECT_EQ(twoMode.header().columnLabels, (Labels{"x", "y", "new"}));

  // A row that is never used in an edge is still entered.
  EXPECT_EQ(CDlTextParse("dl n=2 format=nl1 labels embedded data:\nzed\nann zed\n").edges(), "(1,0)=1");
  EXPECT_NSP(parseText("dl n=2 format=nl1 data:\n0 1\n"), "Parse error: edge (0,1) of graph  x  is out of range.");
  EXPECT_NSP(parseText("dl n=2 format=nl2 data:\n1 x\n"), "Parse error: edge (1,0) of graph  x  is out of range.");
}

TEST(DlDataReader, BlockMatrixStatements) {
  const CDlTextParse parse(tabulink_testing::readFile(fixture("block_matrix.dl")));
  ASSERT_EQ(parse.graphs().size(), 1u);  // whatever NM says
  EXPECT_EQ(parse.edges(),
            "(0,0)=5 (0,1)=5 (0,2)=1 (0,3)=1 (1,0)=7 (1,2)=1 (1,3)=1 (2,0)=5 (2,1)=7 (3,0)=2 (3,1)=2 (3,2)=7 (3,3)=2");

  const std::pair<const char*, const char*> cases[] = {
      {"rows 1 to 2 cols 3 to 4 value 1", "(0,2)=1 (0,3)=1 (1,2)=1 (1,3)=1"},
      {"rows all cols all value 2",
       "(0,0)=2 (0,1)=2 (0,2)=2 (0,3)=2 (1,0)=2 (1,1)=2 (1,2)=2 (1,3)=2 "
       "(2,0)=2 (2,1)=2 (2,2)=2 (2,3)=2 (3,0)=2 (3,1)=2 (3,2)=2 (3,3)=2"},
      {"rows 1 3 columns 2 4 value 1", "(0,1)=1 (0,3)=1 (2,1)=1 (2,3)=1"},
      {"rows 3 to 1 cols all value 1", ""},
      {"diagonal 1 value 7", "(0,1)=7 (1,2)=7 (2,3)=7"},
      {"diagonal -1 value 7", "(1,0)=7 (2,1)=7 (3,2)=7"},
      {"diagonal 9 value 7 diagonal -9 value 7", ""},
      {"dia 0 value 1.5", "(0,0)=1.5 (1,1)=1.5 (2,2)=1.5 (3,3)=1.5"},
      {"Rows 1 cols 1 value 1 Diagonal 0 value 1", ""},
      {"rows 1 cols 1 value 3 rows 1 cols 1 value 4", "(0,0)=4"},
  };
  for (const auto& [data, edges] : cases) {
    SCOPED_TRACE(data);
    EXPECT_EQ(CDlTextParse(std::string("dl n=4 format=bm data:\n") + data).edges(), edges);
  }
  EXPECT_EQ(CDlTextParse("dl n=4 nm=-1 format=bm data:").graphs().size(), 1u);
}

TEST(DlDataReader, BlockMatrixFailures) {
  const std::pair<const char*, const char*> cases[] = {
      {"rows 1 to 5 cols all value 1", "Parse error: edge (5,1) of graph  x  is out of range."},
      {"rows all cols 0 value 1", "Parse error: edge (1,0) of graph  x  is out of range."},
      // Stopped by the range rule long before its two thousand million rows.
      {"rows 1 to 2000000000 cols 1 value 1", "Parse error: edge (5,1) of graph  x  is out of range."},
      {"rows", kCutOff},
      {"rows all", kCutOff},
      {"rows 1", kCutOff},
      {"rows 1 to", kCutOff},
      {"rows 1 to 2", kCutOff},
      {"rows 1 2 3", kCutOff},
      {"rows 1 cols", kCutOff},
      {"rows 1 cols all", kCutOff},
      {"rows 1 cols 1 to 2", kCutOff},
      {"rows 1 cols 1 2", kCutOff},
      {"rows 1 cols 1 value", kNonNumeric},
      {"rows 1 cols 1 value one", kNonNumeric},
      {"diagonal", kCutOff},
      {"diagonal 0", kCutOff},
      {"diagonal 0 value", kNonNumeric},
  };
  for (const auto& [data, message] : cases) {
    SCOPED_TRACE(data);
    EXPECT_NSP(parseText(std::string("dl n=4 format=bm data:\n") + data), message);
  }
  // Cells are cheap to declare and dear to store.
  EXPECT_NSP(parseText("dl nr=1 nc=2000000000 format=bm data: rows all cols all value 1"),
             "Block statement sets too many cells for graph  x .");
  EXPECT_NSP(parseText("dl n=5000 format=bm data: rows all cols all value 1"),
             "Block statement sets too many cells for graph  x .");
}

TEST(DlDataReader, RangeErrorNamesTheGraph) {
  EXPECT_NSP(parseText("|| row type agent col type agent dl n=3 format=el1 matrix labels: friends data:\n1 4\n"),
             "Parse error: edge (1,4) of graph agent x agent : friends is out of range.");
  EXPECT_NSP(parseText("dl n=3 format=el1 data:\n-2 1\n"), "Parse error: edge (-2,1) of graph  x  is out of range.");
  CGraphParserDL parser;
  EXPECT_NSP(parseText(parser, "dl n=3 nm=2 format=el1 data:\n1 2\n||\n2 3\n3 9\n"),
             "Parse error: edge (3,9) of graph  x  is out of range.");
  // What was read before the failure stays with the parser.
  ASSERT_EQ(parser.graphs().size(), 2u);
  EXPECT_EQ(dl_testing::edgesOf(parser.graphs()[1]), "(1,2)=1");
}

TEST(DlDataReader, CutOffFilesFailClearly) {
  CGraphParserDL parser;
  EXPECT_NSP(parser.parseFile(fixture("cut_off_edge.dl"), CGraphDescriptor()), kCutOff);
  EXPECT_EQ(dl_testing::edgesOf(parser.graphs().at(0)), "(0,1)=1 (1,2)=4");
  EXPECT_NSP(parseText("dl n=3 format=el2 data:\n1 2\n2"), kCutOff);
  // An apostrophe quotes only up to one that ends its field; a double quote must close.
  EXPECT_NSP(parseText("dl n=2 format=el1 data:\n\"1 2\n"), "No closing quotation mark in the line: \"1 2");
}

TEST(DlDataReader, DimensionsAreCheckedBeforeAnyMatrixIsSized) {
  const std::pair<const char*, const char*> cases[] = {
      {"dl data:", "Rows or columns not specified"},
      {"dl nr=2 data: 1 2", "Rows or columns not specified"},
      {"dl n=x data:", "Rows or columns not specified"},
      {"dl n=2 nc=0 format=el1 data:", "Rows or columns not specified"},
      {"dl nr=-2 nc=3 data:", "Negative number of rows or columns: NR = -2, NC = 3"},
      {"dl n=-1 format=el1 data:\n1 1\n", "Negative number of rows or columns: NR = -1, NC = -1"},
      {"dl nr=3 nc=-2147483648 data:", "Negative number of rows or columns: NR = 3, NC = -2147483648"},
      {"dl n=2000000000 data:", "Matrices too large to read: NM = 1, NR = 2000000000, NC = 2000000000"},
      {"dl n=99999999999 format=bm data:", "Matrices too large to read: NM = 1, NR = 2147483647, NC = 2147483647"},
      {"dl n=2 nm=2000000000 diagonal absent format=lh data:",
       "Matrices too large to read: NM = 2000000000, NR = 2, NC = 2"},
      // Sixty million empty rows would take almost 2 GB before the first edge.
      {"dl n=60000000 format=el1 data:\n1 2\n", "Matrices too large to read: NM = 1, NR = 60000000, NC = 60000000"},
      {"dl n=1000000 nm=300 format=el1 data:\n1 2\n",
       "Matrices too large to read: NM = 300, NR = 1000000, NC = 1000000"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    CGraphParserDL parser;
    EXPECT_NSP(parseText(parser, text), message);
    EXPECT_TRUE(parser.graphs().empty());
  }
  // Columns cost nothing until they hold edges.
  EXPECT_EQ(CDlTextParse("dl nr=1 nc=2000000000 format=el1 data:\n1 2000000000 3\n").edges(), "(0,1999999999)=3");
  // A negative or zero matrix count reads no matrix at all.
  EXPECT_TRUE(CDlTextParse("dl n=2 nm=-1 data: 1 2 3 4").graphs().empty());
  EXPECT_TRUE(CDlTextParse("dl n=2 nm=0 format=el1 data: 1 2").graphs().empty());
}

// A statement of a few bytes may set millions of cells and a matrix of one
// value set up a graph: what a whole file sets up is bounded by its size
// once it passes the budget, however it is spread over statements or
// matrices. Files like these took seconds and gigabytes before.
TEST(DlDataReader, WhatAFileSetsUpIsBoundedByItsSize) {
  const std::string kTooMuch =
      "The DL file sets up more than its size allows: graph  x  would take the graphs past "
      "268435456 bytes at byte ";
  std::string matrices = "dl n=1 nm=800000 data:\n";
  for (int k = 0; k < 800000; ++k) matrices += "1 ";
  const std::pair<std::string, std::string> cases[] = {
      // Each statement alone is within the budget, the two together not.
      {"dl nr=1 nc=12500000 format=bm data:\nr 1 c all v 1\nd 0 v 2\nr 1 c all v 3\n", kTooMuch + "72 of the file."},
      {matrices, kTooMuch + "1600023 of the file."},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_NSP(parseText(text), message);
  }
  // Statements on a smaller matrix, and a file whose size pays for what it
  // sets up, read.
  std::string small = "dl n=100000 format=bm data:\n";
  for (int k = 1; k <= 20; ++k) small += "d " + std::to_string(k) + " v 1\n";
  EXPECT_EQ(CDlTextParse(small).graphs().front().edgeCount(), 100000 * 20 - 210);
  std::string paid = "dl n=1 nm=2000 data:\n";
  for (int k = 0; k < 2000; ++k) paid += "1 ";
  EXPECT_EQ(CDlTextParse(paid).graphs().size(), 2000u);
}
