/*
 * Checks DL output in two ways: against the exact bytes expected, and by parsing what was written
 * and comparing the result. The small helpers build a graph and return what writeDL or writeHeader
 * puts out as a string, while CDlTextParse takes such a string through a file and the parser. The
 * byte comparisons fix line ends, quoting and number format, so a change to any of these shows up
 * here first. The round trips allow for what the format drops: digits beyond the sixth, and the
 * descriptor.
 */
#include <random>
#include <sstream>

#include "formats/dl_parser.h"
#include "formats/dl_test_support.h"

using dl_testing::CDlTextParse;
using dl_testing::edgesOf;

namespace {

using CEdge = CAttributeEdge<float>;

// A graph of the given size without edges.
CGraph graphOf(const CGraphDescriptor& descriptor, std::int32_t rows, std::int32_t columns) {
  CGraph graph;
  graph.descriptor = descriptor;
  graph.resize(rows, columns);
  return graph;
}

// Uses a new parser for each call, so no header is carried from one case to the next.
std::string dlOf(const CGraph& graph, bool withHeader = true) {
  std::ostringstream out;
  CGraphParserDL parser;
  parser.writeDL(graph, out, withHeader);
  return out.str();
}

// Goes to writeHeader directly, which reaches headers that writeDL does not produce, such as those
// with types, labels or several matrices.
std::string headerOf(const DlHeader& header) {
  std::ostringstream out;
  CGraphParserDL::writeHeader(header, out);
  return out.str();
}

}  // namespace

// The edges are set with the later row first, yet come out in row order, and cell (2,0) is written
// as "3 1".
TEST(DlWriter, WritesAnEdgeListWithItsHeader) {
  CGraph graph = graphOf(CGraphDescriptor(), 3, 3);
  graph.setEdge(2, 0, CEdge(0.5f));
  graph.setEdge(0, 1, CEdge(1));
  EXPECT_EQ(dlOf(graph), "DL\r\nFORMAT = EDGELIST1\r\nNR = 3\r\nNC = 3\r\nNM = 1\r\nDATA:\r\n1 2 1\r\n3 1 0.5\r\n");
  EXPECT_EQ(dlOf(graph, false), "1 2 1\r\n3 1 0.5\r\n");

  // writeDL also leaves the header of the written graph in the parser, where header() shows it.
  CGraphParserDL parser;
  std::ostringstream out;
  parser.writeDL(graph, out, true);
  EXPECT_EQ(parser.header().format, DlFormat::EDGELIST1);
  EXPECT_EQ(parser.header().rowCount, 3);
  EXPECT_EQ(parser.header().columnCount, 3);
}

// Types are compared letter case aside, and two empty types count as equal, while one empty type
// beside "agent" does not. Each case has NR and NC, since writeDL does not pass the types on to
// the header.
TEST(DlWriter, OneModeGraphsAreEdgeList1) {
  const std::pair<CGraphDescriptor, const char*> cases[] = {
      {CGraphDescriptor("Agent", "agent", "x"), "EDGELIST1"},
      {CGraphDescriptor("agent", "resource", "x"), "EDGELIST2"},
      {CGraphDescriptor(), "EDGELIST1"},
      {CGraphDescriptor("agent", "", ""), "EDGELIST2"},
  };
  for (const auto& [descriptor, format] : cases) {
    SCOPED_TRACE(descriptor.fullText());
    EXPECT_EQ(dlOf(graphOf(descriptor, 2, 5)),
              std::string("DL\r\nFORMAT = ") + format + "\r\nNR = 2\r\nNC = 5\r\nNM = 1\r\nDATA:\r\n");
  }
  EXPECT_EQ(dlOf(CGraph()), "DL\r\nFORMAT = EDGELIST1\r\nNR = 0\r\nNC = 0\r\nNM = 1\r\nDATA:\r\n");
}

TEST(DlWriter, ValuesHaveSixSignificantDigits) {
  // The cases lie on both sides of the switch to an exponent: 100000 has six digits and stays
  // plain, 1234567 has seven and is rounded. Exponents have three digits, as in "1e-005".
  const std::pair<float, const char*> cases[] = {
      {1.0f, "1"},
      {0.25f, "0.25"},
      {0.0f, "0"},
      {-2.5f, "-2.5"},
      {1234567.0f, "1.23457e+006"},
      {1e-5f, "1e-005"},
      {100000.0f, "100000"},
      {1.0f / 3, "0.333333"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    // One row of 12 columns, so the edge in column 11 is written with a two-digit index, 12. The
    // case of 0 shows that a stored edge of no weight still gets its line.
    CGraph graph = graphOf(CGraphDescriptor(), 1, 12);
    graph.setEdge(0, 11, CEdge(value));
    EXPECT_EQ(dlOf(graph, false), std::string("1 12 ") + text + "\r\n");
  }
}

TEST(DlWriter, HeaderOfAnyHeader) {
  DlHeader square;
  square.rowType = "a";
  square.columnType = "A";
  square.rowCount = 2;
  square.columnCount = 7;  // not written: the header is square
  square.rowLabels = {"x y", "z"};
  square.columnLabels = {"never"};
  EXPECT_EQ(headerOf(square),
            "DL\r\nFORMAT = FULLMATRIX\r\nN  = 2\r\nNM = 1\r\nLABELS:\r\n\"x y\"\r\nz\r\n\r\nDATA:\r\n");

  // With just one type named the header is not square, so rows and columns have sizes and labels
  // of their own. "c,2" is quoted for its comma, and the empty matrix label for being otherwise
  // invisible.
  DlHeader twoMode;
  twoMode.format = DlFormat::NODELIST2;
  twoMode.rowType = "agent";
  twoMode.rowCount = 1;
  twoMode.columnCount = 2;
  twoMode.matrixCount = 2;
  twoMode.diagonalAbsent = true;
  twoMode.rowLabels = {"r"};
  twoMode.columnLabels = {"c1", "c,2"};
  twoMode.matrixLabels = {"m1", ""};
  EXPECT_EQ(
      headerOf(twoMode),
      "DL\r\nFORMAT = NODELIST2\r\nNR = 1\r\nNC = 2\r\nNM = 2\r\nDIAGONAL = ABSENT\r\n"
      "ROW LABELS:\r\nr\r\n\r\nCOL LABELS:\r\nc1\r\n\"c,2\"\r\n\r\nMATRIX LABELS:\r\nm1\r\n\"\"\r\n\r\nDATA:\r\n");

  // No title is written for the row labels that are missing.
  DlHeader columnsOnly;
  columnsOnly.columnLabels = {"only"};
  EXPECT_EQ(headerOf(columnsOnly),
            "DL\r\nFORMAT = FULLMATRIX\r\nNR = 0\r\nNC = 0\r\nNM = 1\r\nCOL LABELS:\r\nonly\r\n\r\nDATA:\r\n");

  // 9 is no enumerator of DlFormat, so the name look-up throws.
  DlHeader invalid;
  invalid.format = static_cast<DlFormat>(9);
  std::ostringstream out;
  EXPECT_NSP(CGraphParserDL::writeHeader(invalid, out), "Invalid enumerated parse format.");
}

// Labels the writer quotes come back as one label each.
TEST(DlWriter, WrittenLabelsReadBack) {
  // Equal types make the header square: one label list is written, and the reader is expected to
  // give it to rows and columns alike.
  DlHeader header;
  header.rowType = header.columnType = "agent";
  header.rowLabels = {"ann smith",  "b,c",     "d=e;f",      "",        "tab\there",
                      "say \"hi\"", "\"",      "two\nlines", " outer ", "'s-Hertogenbosch",
                      "'t Zandt'",  "O'Brien", "\xC3\xA4nne"};
  // Taken from the list, so that a label can be added above without changing a count.
  header.rowCount = header.columnCount = static_cast<std::int32_t>(header.rowLabels.size());
  std::ostringstream out;
  CGraphParserDL::writeHeader(header, out);
  // The header has the default format, FULLMATRIX, so the data is a full matrix: ones on the
  // diagonal and zeros elsewhere. The edge count expected below shows that the zeros make no
  // edges.
  std::string cells;
  for (std::int32_t i = 0; i < header.rowCount; ++i) {
    for (std::int32_t j = 0; j < header.columnCount; ++j) cells += i == j ? "1 " : "0 ";
    cells += "\r\n";
  }
  const CDlTextParse parse(out.str() + cells);
  EXPECT_EQ(parse.header().rowLabels, header.rowLabels);
  EXPECT_EQ(parse.header().columnLabels, header.rowLabels);
  EXPECT_EQ(parse.graph().edgeCount(), header.rowCount);
  // A label split in two or merged with the next would shift the cells; finding the last diagonal
  // cell shows that they are still in place.
  EXPECT_NE(parse.graph().findEdge(header.rowCount - 1, header.rowCount - 1), nullptr);
}

TEST(DlWriter, ReadingBackGivesTheSameGraph) {
  // A fixed seed, so each run sees the same graph.
  std::minstd_rand random(7);
  for (const CGraphDescriptor& descriptor :
       {CGraphDescriptor("agent", "agent", "g"), CGraphDescriptor("agent", "task", "h")}) {
    SCOPED_TRACE(descriptor.fullText());
    // Large enough to be written in several blocks.
    CGraph graph = graphOf(descriptor, 300, 40);
    // 6000 draws over 12000 cells hit some cells twice, which is why the count below is compared
    // with the graph's own and not with 6000.
    for (int n = 0; n < 6000; ++n) {
      const auto row = static_cast<std::int32_t>(random() % 300);
      const auto column = static_cast<std::int32_t>(random() % 40);
      // Values reach about 142857 either way, with a fraction that six digits cannot hold, so the
      // rounding in the text is put to the test.
      const float value = static_cast<float>(static_cast<int>(random() % 2000000) - 1000000) / 7.0f;
      graph.setEdge(row, column, CEdge(n % 100 == 0 ? 0.0f : value));
    }
    // The last cell of the graph, with a value that needs an exponent.
    graph.setEdge(299, 39, CEdge(3e30f));
    const CDlTextParse parse(dlOf(graph));
    ASSERT_EQ(parse.graphs().size(), 1u);
    const CGraph& back = parse.graph();
    EXPECT_EQ(back.rowCount(), 300);
    EXPECT_EQ(back.columnCount(), 40);
    // The text holds neither the id nor the types, and the parse was given an empty default
    // descriptor.
    EXPECT_TRUE(back.descriptor.id.empty());
    EXPECT_TRUE(back.descriptor.source.type.empty());
    EXPECT_TRUE(back.descriptor.target.type.empty());
    ASSERT_EQ(back.edgeCount(), graph.edgeCount());
    for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
      for (const auto& entry : graph.row(i)) {
        const CEdge* edge = back.findEdge(i, entry.column);
        ASSERT_NE(edge, nullptr);
        // The original value is sent through the same text and back, so the comparison can be
        // exact although digits were lost.
        EXPECT_EQ(edge->value, static_cast<float>(textToReal(realToText(entry.edge().value))));
      }
    }
  }
}

// A graph of size 0 by 0 is written but refused on reading; one with a size and no edges does read
// back.
TEST(DlWriter, EmptyGraphDoesNotReadBack) {
  EXPECT_NSP(dl_testing::parseText(dlOf(CGraph())), "Rows or columns not specified");
  const CDlTextParse edgeless(dlOf(graphOf(CGraphDescriptor("a", "b", "c"), 2, 3)));
  EXPECT_EQ(edgesOf(edgeless.graph()), "");
  EXPECT_EQ(edgeless.header().format, DlFormat::EDGELIST2);
}

TEST(DlWriter, WeightsBeyondTheRangeOfAFloatReadBack) {
  // Read as infinities, they were saved as "inf", which the reader refuses.
  const CDlTextParse parse("dl n=2 format=edgelist1 data:\n1 2 21e39\n2 1 -1e400\n");
  EXPECT_EQ(parse.edges(), "(0,1)=3.40282e+038 (1,0)=-3.40282e+038");
  // The text 3.40282e+038 lies just below the largest float, so the second reading stays finite
  // without being limited again.
  const CDlTextParse back(dlOf(parse.graph()));
  EXPECT_EQ(back.edges(), parse.edges());
}
