// The graph's own file interface: the choice by file type, the saves that
// never destroy the earlier file, and the printed summary.

#include <filesystem>
#include <sstream>

#include "base/test_support.h"
#include "base/text.h"
#include "model/graph.h"
#include "model/graph_test_support.h"

using tabulink_testing::peerPath;
using tabulink_testing::readFile;
using tabulink_testing::TempDir;
using tabulink_testing::writeFile;

using tabulink_testing::dimensionsOf;
using tabulink_testing::edgesOf;

namespace {

// A literal's bytes, zeros included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  // N counts the null that ends the literal, so N - 1 drops that one and keeps the zeros inside:
  // "\x02\0" has N = 3 and gives two bytes.
  return std::string(literal, N - 1);
}

// Counts the entries directly in the folder, so a temporary left behind by a save shows up as one
// too many.
std::size_t filesIn(const TempDir& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

// agent x task : g1, 2 by 3, with a property, and edges (0,1)=1.5 and (1,2)=-2.
CGraph sampleGraph() {
  CGraph graph;
  graph.descriptor = CGraphDescriptor("agent", "task", "g1");
  graph.properties.push_back(CAttribute("colour", CData("red")));
  graph.resize(2, 3);
  graph.setEdge(0, 1, CAttributeEdge<float>(1.5f));
  graph.setEdge(1, 2, CAttributeEdge<float>(-2.0f));
  return graph;
}

}  // namespace

// requireFileName runs ahead of the switch, so an empty name with the unknown type 7 reports the
// name.
TEST(GraphFiles, ChecksTheNameBeforeTheTypeAndRefusesUnknownTypes) {
  TempDir dir;
  CGraph graph = sampleGraph();
  EXPECT_NSP(graph.load("", static_cast<GraphFileType>(7)), "No filename specified.");
  EXPECT_NSP(graph.save("", static_cast<GraphFileType>(7)), "No filename specified.");
  writeFile(dir.file("in.csv"), "1,2\n");
  // These values must reach the default case in load and save. Its nsp_exception passes through
  // fileOperation unchanged, so the message carries no file name.
  for (const int type : {3, 4, 6, -1, 1 << 30}) {
    SCOPED_TRACE(type);
    EXPECT_NSP(graph.load(dir.file("in.csv"), static_cast<GraphFileType>(type)), "Invalid file type.");
    EXPECT_NSP(graph.save(dir.file("out"), static_cast<GraphFileType>(type)), "Invalid file type.");
  }
  // The one entry is in.csv: a refused save creates neither the target nor a temporary.
  EXPECT_EQ(filesIn(dir), 1u);
  EXPECT_EQ(edgesOf(graph), edgesOf(sampleGraph()));
}

// loadMatrix moves just the matrix part of its scratch graph, so the descriptor and properties
// stay. The undirected flag is copied to the scratch graph first, so the move cannot change it.
TEST(GraphFiles, LoadingAMatrixReplacesOnlyTheEdges) {
  TempDir dir;
  writeFile(dir.file("in.txt"), "0 4\r\n5 0\r\n0 6\r\n");
  CGraph graph = sampleGraph();
  graph.setUndirected(true);
  graph.load(dir.file("in.txt"), GRAPH_FILE_RAW);
  EXPECT_EQ(dimensionsOf(graph), "3x2");
  EXPECT_EQ(edgesOf(graph), "(0,1)=4 (1,0)=5 (2,1)=6");
  EXPECT_EQ(graph.descriptor.fullText(), "agent x task : g1");
  EXPECT_EQ(graph.properties.size(), 1u);
  EXPECT_TRUE(graph.undirected());

  // The first line has no numeric field to start cells, so it supplies two column labels and no
  // row. In the second, x is the row label and the empty last cell yields no edge, which gives
  // 1x2.
  writeFile(dir.file("in.csv"), ",a,b\nx,1,\n");
  graph.load(dir.file("in.csv"), GRAPH_FILE_CSV);
  EXPECT_EQ(dimensionsOf(graph), "1x2");
  EXPECT_EQ(edgesOf(graph), "(0,0)=1");

  // A file without a single field is a valid empty matrix: readGraph returns after resize(0, 0),
  // and the load replaces the old edges with nothing instead of failing.
  writeFile(dir.file("empty.csv"), "\r\n");
  graph.load(dir.file("empty.csv"), GRAPH_FILE_CSV);
  EXPECT_EQ(dimensionsOf(graph), "0x0");
  EXPECT_EQ(graph.id(), "g1");
}

// The parser fills a scratch graph, and an exception leaves before the move into the target.
TEST(GraphFiles, AFailedLoadLeavesTheGraphAsItWas) {
  TempDir dir;
  // The third line fails because its extra cell is 3; an extra 0 would pass. The row in the
  // message counts from 0, hence row 2.
  writeFile(dir.file("ragged.csv"), "1,0\n0,2\n0,0,3\n");
  // Here x labels the first row, while the second starts with a number and so has no label: one
  // label for two rows fails the final count.
  writeFile(dir.file("labels.csv"), "x,1\n2\n");
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("ragged.csv"), "Parsed an inconsistent number of columns: row 2 has 3 columns rather than 2"},
      {dir.file("labels.csv"), "Incorrect number of row labels."},
      {dir.file("absent.csv"), "Could not open the file"},
      {dir.path().string(), "Could not open the file"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    CGraph graph = sampleGraph();
    EXPECT_NSP(graph.load(path, GRAPH_FILE_CSV), message);
    EXPECT_EQ(dimensionsOf(graph), "2x3");
    EXPECT_EQ(edgesOf(graph), edgesOf(sampleGraph()));
  }
}

TEST(GraphFiles, SavesMatricesWithCrLfThroughATemporaryFile) {
  TempDir dir;
  const std::string csv = dir.file("out.csv");
  const std::string raw = dir.file("out.txt");
  // The target exists beforehand, so the save has to replace its content and not merely create it.
  writeFile(csv, "earlier");
  const CGraph graph = sampleGraph();
  graph.save(csv, GRAPH_FILE_CSV);
  graph.save(raw, GRAPH_FILE_RAW);
  // Cells without an edge are written as zeros: row 0 holds just column 1, so it becomes 0, then
  // 1.5, then 0.
  EXPECT_EQ(readFile(csv), "0,1.5,0\r\n0,0,-2\r\n");
  EXPECT_EQ(readFile(raw), "0 1.5 0\r\n0 0 -2\r\n");
  // Two entries mean that both temporaries were renamed away and none remains.
  EXPECT_EQ(filesIn(dir), 2u);

  CGraph back;
  back.load(csv, GRAPH_FILE_CSV);
  EXPECT_EQ(edgesOf(back), edgesOf(graph));
  back.load(raw, GRAPH_FILE_RAW);
  EXPECT_EQ(edgesOf(back), edgesOf(graph));
}

// The parent folder does not exist, so the stream fails to open and saveText throws before calling
// the writer. The final count shows that the folder is not created either.
TEST(GraphFiles, ReportsAFileThatCannotBeCreated) {
  TempDir dir;
  const std::string missing = dir.file("absent/out.csv");
  EXPECT_NSP(sampleGraph().save(missing, GRAPH_FILE_CSV), "Could not open file for writing: " + missing);
  EXPECT_NSP(sampleGraph().save(missing, GRAPH_FILE_RAW), "Could not open file for writing: " + missing);
  EXPECT_EQ(filesIn(dir), 0u);
}

// This format writes two files from one name, so save hands over to writeFiles instead of
// saveText.
TEST(GraphFiles, SavesAndLoadsUcinetPairs) {
  TempDir dir;
  const CGraph graph = sampleGraph();
  graph.save(dir.file("x.##h"), GRAPH_FILE_UCINET);
  EXPECT_TRUE(std::filesystem::exists(dir.file("x.##h")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("x.##d")));
  EXPECT_EQ(filesIn(dir), 2u);

  // Taking over the read graph replaces its identity too: the pair names none.
  CGraph back = sampleGraph();
  // A size unlike the saved 2x3 proves that the dimensions come from the file.
  back.resize(7, 7);
  // The pair is named by its data file here, with a capital D that the saved name lacks; it must
  // still be found.
  back.load(dir.file("x.##D"), GRAPH_FILE_UCINET);
  EXPECT_EQ(dimensionsOf(back), "2x3");
  EXPECT_EQ(edgesOf(back), edgesOf(graph));
  EXPECT_EQ(back.descriptor.fullText(), " x ");
  EXPECT_TRUE(back.properties.empty());
}

// takeFirstGraph moves a whole graph, so the identity changes with the edges, unlike a matrix
// load.
TEST(GraphFiles, LoadingUcinetKeepsTheFirstLevelOrNothing) {
  TempDir dir;
  // Two 1 x 1 levels named a and b, of 8-bit cells 3 and 4.
  writeFile(dir.file("two.##h"), bytes("\x05"
                                       "DATE:\0\0\0\0\0\0\0\0\x02\0"
                                       "\x01\x03\0\x01\0\x01\0\x02\0"
                                       "\0\0\0\x01"
                                       "\x01\0a"
                                       "\x01\0b"));
  writeFile(dir.file("two.##d"), "\x03\x04");
  CGraph graph = sampleGraph();
  // The name without an extension must find both files. Level a comes first and takes the first
  // data byte, 3; level b is dropped.
  graph.load(dir.file("two"), GRAPH_FILE_UCINET);
  EXPECT_EQ(graph.id(), "a");
  EXPECT_EQ(edgesOf(graph), "(0,0)=3");

  writeFile(dir.file("none.##h"), bytes("\x05"
                                        "DATE:\0\0\0\0\0\0\0\0\x02\0"
                                        "\x07\x03\0\x01\0\x01\0\0\0"
                                        "\0\0\0\0"));
  writeFile(dir.file("none.##d"), "");
  // The previous load replaced this graph, so it is reset before checking that a file without
  // levels changes nothing and raises no error.
  graph = sampleGraph();
  graph.load(dir.file("none"), GRAPH_FILE_UCINET);
  EXPECT_EQ(graph.descriptor.fullText(), "agent x task : g1");
  EXPECT_EQ(edgesOf(graph), edgesOf(sampleGraph()));
}

// One command's worth: a UCINET pair of another tool becomes a CSV matrix.
TEST(GraphFiles, TurnsAPeersUcinetPairIntoACsvMatrix) {
  const std::string pair = peerPath("ucinet/rucinet/campnet-6404.##h");
  SKIP_WITHOUT_PEERS(pair);
  TempDir dir;
  CGraph graph;
  graph.load(pair, GRAPH_FILE_UCINET);
  // save uses a fresh parser with empty label lists, so the CSV holds cells alone and the
  // comparison below covers dimensions and edges, not names.
  graph.save(dir.file("campnet.csv"), GRAPH_FILE_CSV);
  CGraph back;
  back.load(dir.file("campnet.csv"), GRAPH_FILE_CSV);
  EXPECT_EQ(dimensionsOf(back), "18x18");
  EXPECT_EQ(back.edgeCount(), 54);
  EXPECT_EQ(edgesOf(back), edgesOf(graph));
}

// The printers set a bare line feed as line end, where saved files use CR LF.
TEST(GraphFiles, PrintsTheSummaryBeforeTheMatrix) {
  CGraph graph;
  graph.descriptor = CGraphDescriptor("agent", "task", "g1");
  graph.resize(3, 2);
  graph.setEdge(2, 0, CAttributeEdge<float>(0.5f));
  std::ostringstream raw;
  graph.printRaw(raw, true);
  EXPECT_EQ(raw.str(), "Type   : agent x task\nName   : g1\nDim    : 3 x 2\nEdges  :\n0 0\n0 0\n0.5 0\n");
  std::ostringstream csv;
  graph.printCsv(csv, true);
  EXPECT_EQ(csv.str(), "Type   : agent x task\nName   : g1\nDim    : 3 x 2\nEdges  :\n0,0\n0,0\n0.5,0\n");
  std::ostringstream bare;
  graph.printCsv(bare, false);
  EXPECT_EQ(bare.str(), "0,0\n0,0\n0.5,0\n");
}

TEST(GraphFiles, PrintsPropertiesAndMeasures) {
  CGraph graph;
  graph.descriptor = CGraphDescriptor(CNodeSetKey("agent", "people"), CNodeSetKey("agent"), "");
  graph.properties.push_back(CAttribute("a", CData("red")));
  graph.properties.push_back(CAttribute("b", CData(1.0)));
  CAttribute weight("weight", CData(2.5));
  weight.category = "size";
  graph.properties.push_back(weight);
  // A property without values still prints its name and the equals sign.
  graph.properties.push_back(CAttribute("empty"));
  graph.measures.emplace_back("degree", CDescriptorSet{CGraphDescriptor("agent", "agent", "g1")}, CData(0.5));
  // The inputs are listed with task first, yet agent x agent prints first: the order comes from
  // the set, not from the initializer.
  graph.measures.emplace_back(
      "density", CDescriptorSet{CGraphDescriptor("agent", "task", ""), CGraphDescriptor("agent", "agent", "")},
      CData("high"));
  // Reals print with six significant digits and a three-digit exponent, so 1234567 becomes
  // 1.23457e+006.
  graph.measures.emplace_back("plain", CDescriptorSet{}, CData(1234567.0));
  std::ostringstream out;
  graph.printRaw(out, true);
  EXPECT_EQ(out.str(),
            "Type   : agent : people x agent\n"
            "Name   : \n"
            "Dim    : 0 x 0\n"
            "Attribs: a=red, b=1, size:weight=2.5, empty=\n"
            "Measures: degree[agent x agent : g1]\n"
            "=0.5, density[agent x agent,agent x task]\n"
            "=high, plain\n"
            "=1.23457e+006\n"
            "Edges  :\n");
}
