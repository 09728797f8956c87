/*
 * Feeds short DL texts to the parser and checks the header it fills, the graphs it builds and the
 * message of each failure. Most tests go through CDlTextParse, which offers the header, graphs and
 * edges of one text; a test that looks at a parser after a failure, or parses twice with it, holds
 * a CGraphParserDL and hands it to parseText. Edges are compared as text, "(row,column)=value"
 * with 0-based numbers, and the zero cells of a full matrix do not appear there.
 */
#include "formats/dl_reader.h"

#include "formats/dl_test_support.h"

using dl_testing::CDlTextParse;
using dl_testing::parseText;

namespace {

using Labels = std::vector<std::string>;

}  // namespace

TEST(DlHeaderReader, LabelsNameRowsAndColumns) {
  const CDlTextParse parse("dl n=3 labels: a b c data:\n0 1 0\n0 0 2\n3 0 0\n");
  EXPECT_EQ(parse.header().rowLabels, (Labels{"a", "b", "c"}));
  EXPECT_EQ(parse.header().columnLabels, (Labels{"a", "b", "c"}));
  // ASSERT, not EXPECT: the lines below take the first graph and need it to exist.
  ASSERT_EQ(parse.graphs().size(), 1u);
  EXPECT_EQ(parse.graph().rowCount(), 3);
  EXPECT_EQ(parse.graph().columnCount(), 3);
  EXPECT_EQ(parse.edges(), "(0,1)=1 (1,2)=2 (2,0)=3");
}

TEST(DlHeaderReader, DelimitersAndLetterCaseDoNotMatter) {
  // Every spelling must give the same header. Blanks, tabs, commas, semicolons, "=" and line ends
  // all part tokens, "begin:" and "start:" stand for "data:", and a keyword given twice keeps its
  // last value: "n=5 n=3" is 3, "format=fm format=el1" is EL1.
  const char* const spellings[] = {
      "DL N=3 FORMAT=EL1 DATA:",
      "dl n 3 format el1 data:",
      "dl\r\nn = 3\r\nformat = el1\r\ndata:\r\n",
      "Dl n;3;Format;El1;Data:",
      "dl\tn\t3,format=edgelist1 data:",
      "dl nr=3 nc=3 format=el1 data:",
      "dl NROW=3 NCOL=3 format=el1 data:",
      "dl n=5 n=3 format=fm format=el1 data:",
      "dl n=3.7 format=el1 data:",
      "dl n=+3 format el1 data:",
      "dl nrow=3 ncol=3 format=el1 begin:",
      "DL N=3 FORMAT=EL1 START:",
  };
  for (const char* text : spellings) {
    SCOPED_TRACE(text);
    const CDlTextParse parse(text);
    EXPECT_EQ(parse.header().format, DlFormat::EDGELIST1);
    EXPECT_EQ(parse.header().rowCount, 3);
    EXPECT_EQ(parse.header().columnCount, 3);
    EXPECT_EQ(parse.header().matrixCount, 1);
    // The texts stop right at "data:", so an edge list without a single edge still gives its one
    // graph.
    EXPECT_EQ(parse.graphs().size(), 1u);
  }
}

TEST(DlHeaderReader, IntegersAreDecimalPrefixes) {
  // An optional sign and the digits after it count, and reading stops at the first other
  // character: "12ab" is 12, "5.7" is 5. Without digits the result is 0, and a number outside 32
  // bits becomes the nearest limit, so "99999999999" gives 2147483647.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"5", 5},
      {"5.7", 5},
      {"x", 0},
      {"-3", -3},
      {"+4", 4},
      {"12ab", 12},
      {"-", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"", 0},
  };
  for (const auto& [token, value] : cases) {
    SCOPED_TRACE(token);
    EXPECT_EQ(CDlReader::integerOf(token), value);
  }
}

TEST(DlHeaderReader, KeywordsSetTheHeader) {
  // RECODENA takes the next token as its value, so the first "data:" does not open the data
  // section. The "labels:" near the end takes "data:" and "x" as its two labels, and only the last
  // "data:" ends the header.
  const CDlTextParse parse(
      "dl title=x nr=2 nc=3 nmat=2 alpha 7 recodena data: diagonal absent diagonal=present diagonal absent\n"
      "row labels: r1 'r two'\ncol labels: \"c, one\" c2 c3\nlevel labels: first second\n"
      "row labels embedded: column labels embedded format = nl2 labels: data: x data:\n");
  const DlHeader& header = parse.header();
  EXPECT_EQ(header.format, DlFormat::NODELIST2);
  // DIAGONAL is given three times, absent, present, absent; the last one counts.
  EXPECT_TRUE(header.diagonalAbsent);
  EXPECT_EQ(header.rowCount, 2);
  EXPECT_EQ(header.columnCount, 3);
  EXPECT_EQ(header.matrixCount, 2);
  EXPECT_TRUE(header.rowLabelsEmbedded);
  EXPECT_TRUE(header.columnLabelsEmbedded);
  // "labels:" reads NR labels into both lists; "data:" after it was one of them.
  EXPECT_EQ(header.rowLabels, (Labels{"r1", "r two", "data:", "x"}));
  // Three labels come from "col labels:" (NC = 3), then two from "labels:", which counts by NR = 2
  // for the columns too.
  EXPECT_EQ(header.columnLabels, (Labels{"c, one", "c2", "c3", "data:", "x"}));
  EXPECT_EQ(header.matrixLabels, (Labels{"first", "second"}));
  EXPECT_EQ(parse.graphs().size(), 2u);
}

TEST(DlHeaderReader, EmbeddedLabelsWithAndWithoutColon) {
  struct Case {
    const char* text;
    bool rows;
    bool columns;
  };
  // None of these texts has a "data:", so the flags must be set as soon as the keyword is read.
  const Case cases[] = {
      {"dl n=2 labels embedded", true, true},          {"dl n=2 labels embedded:", true, true},
      {"dl n=2 LABELS EMBEDDED:", true, true},         {"dl n=2 row labels embedded", true, false},
      {"dl n=2 row labels embedded:", true, false},    {"dl n=2 col labels embedded", false, true},
      {"dl n=2 column labels embedded:", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CDlTextParse parse(c.text);
    EXPECT_EQ(parse.header().rowLabelsEmbedded, c.rows);
    EXPECT_EQ(parse.header().columnLabelsEmbedded, c.columns);
  }
}

TEST(DlHeaderReader, LabelKeywordsAppendEveryTime) {
  // With n = 2 each keyword takes two labels: the rows get 2 + 2 + 2, the columns only the 2 + 2
  // of the plain "labels:".
  const CDlTextParse parse("dl n=2 labels: a b labels: c d row labels: e f data: 1 0 0 1");
  EXPECT_EQ(parse.header().rowLabels, (Labels{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(parse.header().columnLabels, (Labels{"a", "b", "c", "d"}));
  // Negative counts read no labels at all.
  const CDlTextParse negative("dl n=-2 labels: row labels: matrix labels: data:");
  EXPECT_TRUE(negative.header().rowLabels.empty());
  EXPECT_EQ(negative.header().matrixLabels, Labels{"data:"});
}

TEST(DlHeaderReader, ExtendedHeaderNamesTheNodeSetTypes) {
  const CDlTextParse parse("|| row type agent col type resource dl n=2 data: 1 0 0 1");
  EXPECT_EQ(parse.header().rowType, "agent");
  EXPECT_EQ(parse.header().columnType, "resource");
  EXPECT_EQ(parse.graph().descriptor.fullText(), "agent x resource");

  // The "||" mark may be left out. Keywords match in any letter case, while the type names keep
  // theirs, and quotes hold a name with a blank together.
  const CDlTextParse noMark("ROW TYPE Agent\nCOLUMN TYPE 'task force'\nDL n=1 data: 1");
  EXPECT_EQ(noMark.header().rowType, "Agent");
  EXPECT_EQ(noMark.header().columnType, "task force");
}

TEST(DlHeaderReader, DefaultDescriptorFillsWhatTheFileLeavesOut) {
  const CGraphDescriptor defaults("agent", "resource", "net");
  // "matrix labels:" comes before "nm=2", when the count is still 1, so it reads just "first". The
  // second graph then has no label and takes the id "net" from the defaults.
  const CDlTextParse none("dl n=2 matrix labels: first nm=2 data: 1 0 0 1 0 1 1 0", defaults);
  EXPECT_EQ(none.header().rowType, "agent");
  EXPECT_EQ(none.header().columnType, "resource");
  EXPECT_EQ(none.graph(0).descriptor.fullText(), "agent x resource : first");
  EXPECT_EQ(none.graph(1).descriptor.fullText(), "agent x resource : net");

  const CDlTextParse rowOnly("|| row type task dl n=1 data: 1", defaults);
  EXPECT_EQ(rowOnly.graph().descriptor.fullText(), "task x resource : net");
  EXPECT_TRUE(rowOnly.graph().descriptor.source.name.empty());

  // The missing column type is filled in even though the text ends before "dl".
  const CDlTextParse endsEarly("|| row type task", defaults);
  EXPECT_EQ(endsEarly.header().rowType, "task");
  EXPECT_EQ(endsEarly.header().columnType, "resource");
}

TEST(DlHeaderReader, MatrixLabelsNameTheGraphs) {
  for (const char* text : {"dl n=2 nm=2 matrix labels: friends foes data: 1 0 0 1 0 1 1 0",
                           "dl n=2 nm=2 LEVEL LABELS:\nfriends\nfoes\nDATA:\n1 0\n0 1\n0 1\n1 0\n"}) {
    SCOPED_TRACE(text);
    const CDlTextParse parse(text);
    ASSERT_EQ(parse.graphs().size(), 2u);
    EXPECT_EQ(parse.graph(0).id(), "friends");
    EXPECT_EQ(parse.graph(1).id(), "foes");
    // The first four values fill graph 0; the next four, 0 1 1 0, are the rows of graph 1.
    EXPECT_EQ(parse.edges(1), "(0,1)=1 (1,0)=1");
  }
  // NM starts at 1, so one matrix label needs no NM.
  EXPECT_EQ(CDlTextParse("dl n=1 matrix labels: only data: 1").graph().id(), "only");
}

// A file may end anywhere before "data:", also right after a keyword that
// wants a value: the parse ends with the header read so far and no graphs.
TEST(DlHeaderReader, FileEndingBeforeDataGivesNoGraph) {
  const char* const texts[] = {
      "",
      "\r\n  \r\n",
      "||",
      "|| row",
      "|| row type",
      "|| row type agent",
      "|| column",
      "|| col type",
      "dl",
      "dl n=3",
      "dl format",
      "dl alpha",
      "dl diagonal",
      "dl n",
      "dl nr",
      "dl nc",
      "dl nm",
      "dl labels",
      "dl n=2 row",
      "dl n=2 row labels",
      "dl n=2 col",
      "dl n=2 column labels",
      "dl matrix",
      "dl level",
      "dl n=2 nm=0 data",
      "dl n=2 recodena data: 1 0 0 1",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const CDlTextParse parse(text);
    EXPECT_TRUE(parse.graphs().empty());
  }
  // A value that is the last token of the file still counts.
  EXPECT_EQ(CDlTextParse("dl n=3 format=lh").header().format, DlFormat::LOWERHALF);
  EXPECT_EQ(CDlTextParse("|| row type").header().rowType, "");
  // The first "data:" is the value of RECODENA, the second opens the data section; with only one,
  // as in the last text above, no graph is read.
  EXPECT_EQ(CDlTextParse("dl n=2 recodena data: data: 1 0 0 1").edges(), "(0,0)=1 (1,1)=1");
}

TEST(DlHeaderReader, FailuresSayWhatWasWrong) {
  // "labels:" needs both counts, "row labels:" and "col labels:" only their own, and a matrix
  // count of 0 is treated as not given. A label list cut off by the end of the file raises, unlike
  // an end between keywords. A quoted label must close on its own line, and LEVEL shares the
  // messages of MATRIX.
  const std::pair<const char*, const char*> cases[] = {
      {"dl labels: a b data:", "DL file must contain dimension keywords (N, NR, NC) before specifying labels."},
      {"dl nr=2 labels: a b data:", "DL file must contain dimension keywords (N, NR, NC) before specifying labels."},
      {"dl nr=2 col labels: x y", "Number of columns not specified before labels."},
      {"dl nc=2 row labels: x y", "Number of rows not specified before labels."},
      {"dl n=2 row names a b", "ROW keyword followed by unrecognized token: names"},
      {"dl n=2 row labels inside", "ROW LABELS keyword followed by unrecognized token: inside"},
      {"dl n=2 col names", "COL followed by unrecognized token: names"},
      {"dl n=2 column labels x", "COL LABELS followed by unrecognized token: x"},
      {"dl n=2 labels outside", "LABELS keyword followed by unrecognized token: outside"},
      {"dl n=2 labels embeded", "LABELS keyword followed by unrecognized token: embeded"},
      {"dl n=2 format=triangle", "Invalid format token: triangle"},
      {"dl n=2 format=\"full matrix\"", "Invalid format token: full matrix"},
      {"dl n=2 diagonal=missing", "DIAGONAL keyword followed by invalid token: missing"},
      {"dl nm=0 matrix labels: a", "Number of matrices not specified before labels."},
      {"dl matrix names a", "MATRIX keyword followed by unrecognized token: names"},
      {"dl level labels a", "MATRIX keyword followed by unrecognized token: labels"},
      {"graph n=2", "Unrecognized token in the extended header: graph"},
      {"|| || dl", "Unrecognized token in the extended header: ||"},
      {"|| row kind agent dl", "ROW keyword followed by unrecognized token: kind"},
      {"|| col kind agent dl", "COLUMN keyword followed by unrecognized token: kind"},
      {"|| row type agent n=2 dl", "Unrecognized token in the extended header: n"},
      {"dl n=2 labels: a", "Could not read a label."},
      {"dl n=2 row labels: a\n", "Could not read a label."},
      {"dl n=2 nm=3 matrix labels: a b", "Could not read a label."},
      {"dl n=2 labels: \"a b\nc data:", "No closing quotation mark in the line: dl n=2 labels: \"a b"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_NSP(parseText(text), message);
  }
  CGraphParserDL parser;
  EXPECT_NSP(parser.parseFile("/no/such/folder/x.dl", CGraphDescriptor()), "Could not open the file");
}

TEST(DlHeaderReader, FailureKeepsWhatWasRead) {
  // Declared outside the throwing call, so that its state can be looked at afterwards.
  CGraphParserDL parser;
  EXPECT_NSP(parseText(parser, "dl n=2 format=el1 labels: a b diagonal=missing"),
             "DIAGONAL keyword followed by invalid token: missing");
  EXPECT_EQ(parser.header().format, DlFormat::EDGELIST1);
  EXPECT_EQ(parser.header().rowLabels, (Labels{"a", "b"}));
  EXPECT_TRUE(parser.graphs().empty());
}

TEST(DlHeaderReader, EveryParseStartsAfresh) {
  CGraphParserDL parser;
  // Moves many fields away from their defaults, so that a value surviving into the second parse
  // would show.
  parseText(parser, "|| row type agent dl n=2 nm=2 diagonal absent labels: a b format=el1 data:\n1 2\n");
  ASSERT_EQ(parser.graphs().size(), 2u);
  parseText(parser, "dl n=1 data: 5");
  const DlHeader& header = parser.header();
  EXPECT_EQ(header.format, DlFormat::FULLMATRIX);
  EXPECT_FALSE(header.diagonalAbsent);
  EXPECT_EQ(header.matrixCount, 1);
  EXPECT_TRUE(header.rowLabels.empty());
  EXPECT_TRUE(header.columnLabels.empty());
  EXPECT_TRUE(header.rowType.empty());
  ASSERT_EQ(parser.graphs().size(), 1u);
  // The only cell of a 1 x 1 matrix lies on the diagonal: had "diagonal absent" survived, the 5
  // would not be read as this edge.
  EXPECT_EQ(dl_testing::edgesOf(parser.graphs()[0]), "(0,0)=5");
}
