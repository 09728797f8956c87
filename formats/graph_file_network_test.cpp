/*
 * Tests the way from small files written on the spot to networks and back. Most checks turn a
 * network into a text with shape and compare that, so one string covers node sets, ids, graph
 * names and edges. Others compare the written bytes exactly, since other programs read those
 * files. The last two tests look at what a write reports as lost and at graphs that are refused
 * with no file left behind.
 */
#include "formats/graph_file_network.h"

#include <filesystem>

#include "base/test_support.h"
#include "model/graph_test_support.h"

using namespace tabulink_testing;

namespace {

// The test framework makes a new fixture object for each test, so the directory member is not
// shared between tests.
class GraphFileNetworkTest : public ::testing::Test {
protected:
  // Writes the content and returns the path, so that a test can pass a file straight to a reader.
  std::string file(std::string_view name, std::string_view content) {
    const std::string path = dir_.file(name);
    writeFile(path, content);
    return path;
  }

  // "type: id id ..." per node set, then "source x target : id = edges" per graph.
  static std::string shape(const CNetwork& network) {
    // Sets and graphs are listed in the order the network holds them, so two networks compare
    // equal only when that order agrees as well.
    std::string out;
    for (const CNodeSet& set : network.nodeSets) {
      out += set.typeName() + ":";
      for (const CNode& node : set.nodes()) out += " " + std::string(node.id());
      out += "\n";
    }
    for (const CGraph& graph : network.graphs) out += graph.descriptor.fullText() + " = " + edgesOf(graph) + "\n";
    return out;
  }

  // The pointers refer into the network passed in, which must outlive the list.
  static std::vector<const CGraph*> every(const CNetwork& network) {
    std::vector<const CGraph*> graphs;
    for (const CGraph& graph : network.graphs) graphs.push_back(&graph);
    return graphs;
  }

  TempDir dir_;
};

}  // namespace

TEST_F(GraphFileNetworkTest, SingleGraphFilesBecomeNodeSetsNamedByTheirLabelsAndTypes) {
  // File positions count from 1 and shapes from 0: in labels.dl the line "1 2" becomes (0,1) with
  // the value 1, as no weight is given, and "3 1 2" becomes (2,0)=2. In two.dl the eight numbers
  // are two 2 x 2 matrices row by row: 0 1 0 0 gives (0,1)=1 and 1 0 0 0 gives (0,0)=1.
  const struct {
    const char* name;
    const char* content;
    GraphFileType type;
    const char* shape;
  } cases[] = {
      {"labels.dl", "dl n=3 format=el1 labels: ann bob \"c d\" data:\r\n1 2\r\n3 1 2\r\n", GRAPH_FILE_DL,
       "agent: ann bob c d\nagent x agent : agent x agent = (0,1)=1 (2,0)=2\n"},
      {"types.dl", "|| row type Task col type knowledge dl nr=2 nc=1 row labels: t1 t2 data: 1 5\r\n", GRAPH_FILE_DL,
       "Task: t1 t2\nknowledge: 1\nTask x knowledge : Task x knowledge = (0,0)=1 (1,0)=5\n"},
      // A file's own matrices keep their labels; unlabelled ones their numbers.
      {"two.dl", "dl n=2 nm=2 matrix labels: likes helps data: 0 1 0 0 1 0 0 0", GRAPH_FILE_DL,
       "agent: 1 2\nagent x agent : likes = (0,1)=1\nagent x agent : helps = (0,0)=1\n"},
      {"numbered.dl", "dl n=2 nm=2 data: 0 1 0 0 1 0 0 0", GRAPH_FILE_DL,
       "agent: 1 2\nagent x agent : 1 = (0,1)=1\nagent x agent : 2 = (0,0)=1\n"},
      // Edge-list labels that never occur leave those nodes their numbers.
      {"embedded.dl", "dl n=3 format=el1 labels embedded data:\r\nx y\r\n", GRAPH_FILE_DL,
       "agent: x y 3\nagent x agent : agent x agent = (0,1)=1\n"},
      {"rect.csv", ",a,b,c\r\nx,0,1,0\r\ny,2,0,0\r\n", GRAPH_FILE_CSV,
       "agent: x y\nevent: a b c\nagent x event : agent x event = (0,1)=1 (1,0)=2\n"},
      {"square.csv", ",a,b\r\na,0,1\r\nb,0,0\r\n", GRAPH_FILE_CSV,
       "agent: a b\nagent x agent : agent x agent = (0,1)=1\n"},
      // Square, but rows and columns labelled apart: two node sets.
      {"apart.csv", ",a,b\r\nx,0,1\r\ny,0,0\r\n", GRAPH_FILE_CSV,
       "agent: x y\nevent: a b\nagent x event : agent x event = (0,1)=1\n"},
      {"bare.txt", "0 1\r\n1 0\r\n", GRAPH_FILE_RAW, "agent: 1 2\nagent x agent : agent x agent = (0,1)=1 (1,0)=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole path is exercised here: the format's reader, the settling of types and labels, and
    // the building of the network.
    EXPECT_EQ(shape(readGraphFileNetwork(file(c.name, c.content), c.type)), c.shape);
  }
  // A file without matrices gives a network without graphs.
  EXPECT_TRUE(readGraphFileNetwork(file("none.dl", "dl n=2 nm=0 data:"), GRAPH_FILE_DL).graphs.empty());
}

TEST_F(GraphFileNetworkTest, DlForOtherReadersPutsTheCountsFirstAndNoEmptyLines) {
  CNetwork network =
      readGraphFileNetwork(file("in.dl", "dl n=3 format=el1 labels: ann bob \"c d\" data:\r\n1 2 0.5"), GRAPH_FILE_DL);
  const std::string out = dir_.file("out.dl");
  writeGraphFileFromNetwork(network, every(network), out, GRAPH_FILE_DL);
  // Compared byte by byte, line ends included. The label with a space is quoted again, and the
  // lone graph, whose id is the default, has no matrix label.
  EXPECT_EQ(readFile(out),
            "DL N = 3\r\nFORMAT = EDGELIST1\r\nLABELS:\r\nann\r\nbob\r\n\"c d\"\r\nDATA:\r\n1 2 0.5\r\n");

  // Several graphs of one pair of sets: their count, their ids, and an end
  // between their edge lists; types a reader would not guess go ahead.
  network = readGraphFileNetwork(
      file("two.dl", "|| row type task col type resource dl nr=1 nc=2 nm=2 matrix labels: a b data: 1 0 0 3"),
      GRAPH_FILE_DL);
  // Writes to the same path as before, so the comparison below also shows that the earlier content
  // is fully replaced.
  writeGraphFileFromNetwork(network, every(network), out, GRAPH_FILE_DL);
  // The matrices 1 0 and 0 3 become one edge each, "1 1 1" and "1 2 3", counted from 1 and parted
  // by a line of two bars.
  EXPECT_EQ(readFile(out),
            "|| ROW TYPE task COLUMN TYPE resource\r\nDL NR = 1, NC = 2\r\nFORMAT = EDGELIST2\r\nNM = 2\r\n"
            "MATRIX LABELS:\r\na\r\nb\r\nDATA:\r\n1 1 1\r\n||\r\n1 2 3\r\n");
  EXPECT_EQ(shape(readGraphFileNetwork(out, GRAPH_FILE_DL)), shape(network));
}

TEST_F(GraphFileNetworkTest, EveryFormatGivesBackTheLabelsAndGraphsItCanHold) {
  // The labels are picked to be awkward: one goes beyond ASCII and one holds a comma, which a CSV
  // file must quote.
  CNetwork network = readGraphFileNetwork(
      file("in.dl",
           "dl n=3 nm=2 format=el1 labels: \xC3\xA4nne bob \"c,d\" matrix labels: likes helps data:\r\n"
           "1 2 0.5\r\n||\r\n3 1 2\r\n"),
      GRAPH_FILE_DL);
  // Stops the test here on failure, because the lines below take the first graph without looking.
  ASSERT_EQ(network.graphs.size(), 2u);
  const std::string dl = dir_.file("again.dl");
  writeGraphFileFromNetwork(network, every(network), dl, GRAPH_FILE_DL);
  EXPECT_EQ(shape(readGraphFileNetwork(dl, GRAPH_FILE_DL)), shape(network));

  const std::string ucinet = dir_.file("again.##h");
  writeGraphFileFromNetwork(network, every(network), ucinet, GRAPH_FILE_UCINET);
  EXPECT_EQ(shape(readGraphFileNetwork(ucinet, GRAPH_FILE_UCINET)), shape(network));

  // A matrix file holds one graph, its labels quoted where they need it.
  const CGraph* likes = &network.graphs.front();
  for (const auto& [name, type] : {std::pair{"again.csv", GRAPH_FILE_CSV}, std::pair{"again.txt", GRAPH_FILE_RAW}}) {
    SCOPED_TRACE(name);
    // The graph is called likes, but a matrix file has no place for that name, so the expected
    // shape below shows the default id.
    writeGraphFileFromNetwork(network, {likes}, dir_.file(name), type);
    EXPECT_EQ(shape(readGraphFileNetwork(dir_.file(name), type)),
              "agent: \xC3\xA4nne bob c,d\nagent x agent : agent x agent = (0,1)=0.5\n");
    // Tried on the name just written, so that a file is there to be harmed by the refused write.
    EXPECT_NSP(writeGraphFileFromNetwork(network, every(network), dir_.file(name), type),
               "A raw or CSV file holds one graph.");
  }
  // Read after the refused write of two graphs to the same name, so it also shows that the earlier
  // file was left alone.
  EXPECT_EQ(readFile(dir_.file("again.csv")),
            "labels,\xC3\xA4nne,bob,\"c,d\"\r\n\xC3\xA4nne,0,0.5,0\r\nbob,0,0,0\r\n\"c,d\",0,0,0\r\n");
}

TEST_F(GraphFileNetworkTest, UcinetLabelsBeyondAsciiGoAsUtf16AndAsciiOnesAsBytes) {
  CNetwork network = readGraphFileNetwork(file("in.dl", "dl n=1 labels: x data: 1"), GRAPH_FILE_DL);
  const std::string ascii = dir_.file("a.##h");
  writeGraphFileFromNetwork(network, {&network.graphs.front()}, ascii, GRAPH_FILE_UCINET);
  // Version 2, two dimensions, flags for columns and rows, then "x" twice.
  EXPECT_EQ(readFile(ascii), std::string("\x05"
                                         "DATE:\0\0\0\0\0\0\0\0\x02\0\x07\x02\0\x01\0\x01\0\0\x01\x01\x01\0x\x01\0x",
                                         32));

  // One label beyond ASCII is enough to switch the header to the wide form.
  network.nodeSets.front().setNodeId(0, "\xC3\xA9");
  const std::string wide = dir_.file("w.##h");
  writeGraphFileFromNetwork(network, {&network.graphs.front()}, wide, GRAPH_FILE_UCINET);
  // The version follows the 14 bytes of the date field seen above, and is 3 here where the plain
  // header has 2.
  EXPECT_EQ(readFile(wide).substr(14, 2), std::string("\x03\0", 2));
  EXPECT_EQ(shape(readGraphFileNetwork(wide, GRAPH_FILE_UCINET)), shape(network));
}

// Each format names what it could not hold; a two-mode DL file keeps the
// types in its extended header, a one-mode one is the plain form.
TEST_F(GraphFileNetworkTest, WritersSayWhatTheirFilesLeaveBehind) {
  CNetwork network;
  CGraph& tasks = network.addGraph(CGraphDescriptor("task", "task", "follows"), 2, 2);
  // An edge set to 0 is a stored edge, unlike a cell without one; the cases below depend on that
  // difference.
  tasks.setEdge(0, 1, CAttributeEdge<float>(0.0f));
  tasks.setEdge(1, 0, CAttributeEdge<float>(2.0f));
  CGraph& uses = network.addGraph(CGraphDescriptor("task", "resource", "uses"), 2, 2);
  uses.setEdge(0, 0, CAttributeEdge<float>(0.0f));
  uses.setEdge(1, 1, CAttributeEdge<float>(0.0f));
  uses.setUndirected(true);
  // Taken after the last addGraph, so no later addition can move the graphs under these pointers.
  const CGraph* follows = &network.graphs[0];
  const CGraph* usesGraph = &network.graphs[1];
  // The same graph loses different things by format: follows keeps its zero edge in DL and loses
  // it in CSV, and uses keeps its types in a two-mode DL file but not in a raw one.
  const struct {
    const CGraph* graph;
    const char* name;
    GraphFileType type;
    const char* left;
  } cases[] = {
      {follows, "f.dl", GRAPH_FILE_DL, "the node-set types task x task"},
      {usesGraph, "u.dl", GRAPH_FILE_DL, "undirectedness (1 graph, read back as directed)"},
      {follows, "f.csv", GRAPH_FILE_CSV,
       "the node-set types task x task, 1 edge of value 0 (a matrix holds no zero edge)"},
      {usesGraph, "u.txt", GRAPH_FILE_RAW,
       "the node-set types task x resource, undirectedness (1 graph, read back as directed), "
       "2 edges of value 0 (a matrix holds no zero edge)"},
      {follows, "f.##h", GRAPH_FILE_UCINET,
       "the node-set types task x task, 1 edge of value 0 (a matrix holds no zero edge)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(writeGraphFileFromNetwork(network, {c.graph}, dir_.file(c.name), c.type).text(), c.left);
  }
  // Starting with the count shows that no extended header was put in front, although the type task
  // is lost by that.
  EXPECT_EQ(readFile(dir_.file("f.dl")).substr(0, 10), "DL N = 2\r\n");
  // The types come back as agent, while the graph's id and its edge of value 0 survive.
  EXPECT_EQ(shape(readGraphFileNetwork(dir_.file("f.dl"), GRAPH_FILE_DL)),
            "agent: 1 2\nagent x agent : follows = (0,1)=0 (1,0)=2\n");
  EXPECT_EQ(readFile(dir_.file("u.dl")).substr(0, 37), "|| ROW TYPE task COLUMN TYPE resource");

  CNetwork agents;
  // Default types, the default id, a directed graph and a value other than 0 leave nothing to
  // report, so the answer must be empty.
  agents.addGraph(CGraphDescriptor("agent", "agent", "agent x agent"), 1, 1).setEdge(0, 0, CAttributeEdge<float>(1.0f));
  EXPECT_TRUE(writeGraphFileFromNetwork(agents, every(agents), dir_.file("a.csv"), GRAPH_FILE_CSV).empty());
}

TEST_F(GraphFileNetworkTest, GraphsNoFileCanHoldAreRefusedBeforeAnythingIsWritten) {
  CNetwork empty;
  // One graph has no nodes on either side and the next has none on one side; both must be refused.
  empty.addGraph(CGraphDescriptor("agent", "agent", "none"), 0, 0);
  empty.addGraph(CGraphDescriptor("agent", "event", "half"), 0, 3);
  const struct {
    const char* name;
    GraphFileType type;
    std::string format;
  } files[] = {{"e.dl", GRAPH_FILE_DL, "DL"},
               {"e.csv", GRAPH_FILE_CSV, "CSV"},
               {"e.txt", GRAPH_FILE_RAW, "raw"},
               {"e.##h", GRAPH_FILE_UCINET, "UCINET"}};
  for (const auto& [name, type, format] : files) {
    SCOPED_TRACE(name);
    EXPECT_NSP(writeGraphFileFromNetwork(empty, {&empty.graphs[0]}, dir_.file(name), type),
               "The graph none has 0 x 0 nodes: a " + format +
                   " file holds a graph of at least one node each way; DyNetML and GraphML hold it as it is.");
    EXPECT_NSP(writeGraphFileFromNetwork(empty, {&empty.graphs[1]}, dir_.file(name), type),
               "The graph half has 0 x 3 nodes: a " + format +
                   " file holds a graph of at least one node each way; DyNetML and GraphML hold it as it is.");
    // The name was not in use before, so a file here would mean that output began ahead of the
    // check.
    EXPECT_FALSE(std::filesystem::exists(dir_.file(name)));
  }

  // UCINET reads a cell above its missing-value code as missing.
  CNetwork large;
  CGraph& graph = large.addGraph(CGraphDescriptor("agent", "agent", "big"), 2, 2);
  // Of the three values the last is too large. The first lies below the limit and the second is
  // large but negative, and neither is complained of. The message counts from 1, so (1,0) is
  // reported as row 2, column 1.
  graph.setEdge(0, 0, CAttributeEdge<float>(9.9e36f));
  graph.setEdge(0, 1, CAttributeEdge<float>(-3e38f));
  graph.setEdge(1, 0, CAttributeEdge<float>(1e38f));
  const std::string pair = dir_.file("big.##h");
  EXPECT_NSP(writeGraphFileFromNetwork(large, every(large), pair, GRAPH_FILE_UCINET),
             "A UCINET file cannot hold the value 1e+038 at row 2, column 1 of the graph big: "
             "UCINET reads a cell above 1e37 as missing");
  EXPECT_FALSE(std::filesystem::exists(pair));
  // Replaces the value that was refused, so the same graph can now be written to the same name.
  graph.setEdge(1, 0, CAttributeEdge<float>(1e37f));  // just below the code as a float
  writeGraphFileFromNetwork(large, every(large), pair, GRAPH_FILE_UCINET);
  // Compares the edges with those of the graph in memory, so the two other extreme values must
  // come back unchanged too.
  EXPECT_EQ(edgesOf(readGraphFileNetwork(pair, GRAPH_FILE_UCINET).graphs.at(0)), edgesOf(graph));
}
