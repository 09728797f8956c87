// DL through the graph's own file interface: load, save and writeDL.

#include <sstream>

#include "formats/dl_test_support.h"
#include "formats/graph_file_names.h"
#include "model/graph.h"

using dl_testing::edgesOf;
using tabulink_testing::readFile;
using tabulink_testing::TempDir;
using tabulink_testing::writeFile;

namespace {

class DlGraphFilesTest : public ::testing::Test {
protected:
  // A graph the loads below must either replace or leave exactly as it is.
  static CGraph earlierGraph() {
    CGraph graph;
    graph.descriptor = CGraphDescriptor("agent", "task", "earlier");
    graph.resize(2, 3);
    graph.setEdge(1, 2, CAttributeEdge<float>(4));
    graph.setUndirected(true);
    return graph;
  }

  // Checks every property that earlierGraph sets, so a load that changes just one of them, such as
  // the size or the undirected flag, is noticed.
  static void expectEarlier(const CGraph& graph) {
    EXPECT_EQ(graph.descriptor.fullText(), "agent x task : earlier");
    EXPECT_EQ(graph.rowCount(), 2);
    EXPECT_EQ(graph.columnCount(), 3);
    EXPECT_EQ(edgesOf(graph), "(1,2)=4");
    EXPECT_TRUE(graph.undirected());
  }

  // Returns the path so that a call can stand as the argument of load. All calls in a test share
  // that one path, so each replaces the content before it.
  std::string file(std::string_view content) {
    writeFile(path_, content);
    return path_;
  }

  // Must stay declared before path_, whose initializer calls it: members are initialized in the
  // order of their declaration.
  TempDir dir_;
  std::string path_ = dir_.file("graph.dl");
};

}  // namespace

TEST_F(DlGraphFilesTest, LoadTakesTheFirstMatrix) {
  // The cells are two matrices of four: 0 1 0 0 for friends and 1 1 1 1 for foes. One edge at
  // (0,1) therefore shows that nothing of the second matrix got in.
  CGraph graph = earlierGraph();
  graph.load(file("|| row type agent col type agent dl n=2 nm=2 matrix labels: friends foes data: 0 1 0 0 1 1 1 1"),
             GRAPH_FILE_DL);
  EXPECT_EQ(graph.descriptor.fullText(), "agent x agent : friends");
  EXPECT_EQ(graph.rowCount(), 2);
  EXPECT_EQ(graph.columnCount(), 2);
  EXPECT_EQ(edgesOf(graph), "(0,1)=1");
  EXPECT_FALSE(graph.undirected());

  // Loads into the graph just filled. This file names neither types nor a matrix label, so the old
  // descriptor must give way to an empty one. Nodes count from 1 in the file and from 0 in the
  // graph: "3 1 2.5" is the edge (2,0).
  graph.load(file("dl nr=3 nc=1 format=el1 data:\n3 1 2.5\n"), GRAPH_FILE_DL);
  EXPECT_EQ(graph.descriptor.fullText(), " x ");
  EXPECT_EQ(graph.rowCount(), 3);
  EXPECT_EQ(graph.columnCount(), 1);
  EXPECT_EQ(edgesOf(graph), "(2,0)=2.5");
}

// Files that produce no graph, or fail, leave the graph as it was.
TEST_F(DlGraphFilesTest, LoadWithoutAGraphLeavesTheGraphUnchanged) {
  // None of these may raise. The first four reach their data with a matrix count of zero or below;
  // the last three end before "data:".
  for (const char* content : {"dl n=2 nm=0 data: 1 2 3 4", "dl n=2 nm=0 format=bm data: rows all cols all value 1",
                              "dl n=2 nm=-1 data: 1 2 3 4", "dl n=2 format=el1", "", "|| row type agent"}) {
    SCOPED_TRACE(content);
    CGraph graph = earlierGraph();
    graph.load(file(content), GRAPH_FILE_DL);
    expectEarlier(graph);
  }
  // In the first case edge (1,2) is valid and (1,3) fails after it, so a partly read matrix must
  // not show in the graph either. In the second, three cells stand where N = 2 needs four.
  const std::pair<const char*, const char*> failures[] = {
      {"dl n=2 format=el1 data:\n1 2\n1 3\n", "Parse error: edge (1,3) of graph  x  is out of range."},
      {"dl n=2 data: 1 0 0", "Encountered an unexpected non-numeric value."},
      {"dl n=2000000000 data:", "Matrices too large to read: NM = 1, NR = 2000000000, NC = 2000000000"},
      {"graph", "Unrecognized token in the extended header: graph"},
  };
  for (const auto& [content, message] : failures) {
    SCOPED_TRACE(content);
    CGraph graph = earlierGraph();
    EXPECT_NSP(graph.load(file(content), GRAPH_FILE_DL), message);
    expectEarlier(graph);
  }
  CGraph graph = earlierGraph();
  EXPECT_NSP(graph.load(dir_.file("missing.dl"), GRAPH_FILE_DL), "Could not open the file");
  expectEarlier(graph);
}

TEST_F(DlGraphFilesTest, SaveWritesTheEdgeList) {
  CGraph graph;
  graph.descriptor = CGraphDescriptor("agent", "resource", "knows");
  graph.resize(2, 3);
  graph.setEdge(0, 2, CAttributeEdge<float>(0.25f));
  // Needs more than six significant digits, so it is written rounded, as 1.23457e+006 with a
  // three-digit exponent.
  graph.setEdge(1, 0, CAttributeEdge<float>(1234567));
  graph.save(path_, GRAPH_FILE_DL);
  EXPECT_EQ(readFile(path_),
            "DL\r\nFORMAT = EDGELIST2\r\nNR = 2\r\nNC = 3\r\nNM = 1\r\nDATA:\r\n1 3 0.25\r\n2 1 1.23457e+006\r\n");

  std::ostringstream out;
  // With false the output holds the edge lines alone, without the header that save writes.
  static_cast<const IGraph&>(graph).writeDL(out, false);
  EXPECT_EQ(out.str(), "1 3 0.25\r\n2 1 1.23457e+006\r\n");

  // The saved file carries no types and no matrix label, so the descriptor comes back empty
  // instead of as agent, resource and knows.
  CGraph back = earlierGraph();
  back.load(path_, GRAPH_FILE_DL);
  EXPECT_EQ(back.descriptor.fullText(), " x ");
  EXPECT_EQ(back.rowCount(), 2);
  EXPECT_EQ(back.columnCount(), 3);
  EXPECT_EQ(edgesOf(back), "(0,2)=0.25 (1,0)=1.23457e+006");
}

TEST_F(DlGraphFilesTest, FailedSaveKeepsTheEarlierFile) {
  CGraph graph;
  graph.resize(1, 1);
  const std::string missingFolder = dir_.file("no/such/graph.dl");
  EXPECT_NSP(graph.save(missingFolder, GRAPH_FILE_DL), "Could not open file for writing: " + missingFolder);
  writeFile(path_, "earlier");
  // The type has to be rejected before the target is opened for writing, or the earlier content
  // would be lost.
  EXPECT_NSP(graph.save(path_, static_cast<GraphFileType>(3)), "Invalid file type.");
  EXPECT_EQ(readFile(path_), "earlier");
  EXPECT_NSP(CGraph().load("", GRAPH_FILE_DL), "No filename specified.");
  EXPECT_NSP(graph.save("", GRAPH_FILE_DL), "No filename specified.");
}

TEST(DlGraphFileNames, DlFilesAreTypeTwo) {
  // The last name has a dot in its folder part, which must not be taken for the start of the
  // ending.
  for (const char* name : {"net.dl", "NET.DL", "folder.x/net.Dl"}) {
    SCOPED_TRACE(name);
    const std::optional<GraphFileFormat> format = graphFileFormatOfName(name);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(graphFileTypeOf(*format), GRAPH_FILE_DL);
  }
  EXPECT_EQ(parseGraphFileFormat("DL"), GraphFileFormat::kDl);
}
