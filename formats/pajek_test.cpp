/*
 * Checks the Pajek writer and reader against each other and against literal text. Most tests build
 * a small network, write it into strings and compare these with the exact expected lines, or read
 * them back and compare both networks as the text networkText makes of them. Other tests feed the
 * reader hand-written input to cover sections the writer does not produce, and refusals. Two tests
 * go through real files in a temporary directory, because the partition beside the network file
 * matters only there.
 */
#include <sstream>

#include "base/test_support.h"
#include "formats/pajek_reader.h"
#include "formats/pajek_writer.h"
#include "model/network_text_test_support.h"
#include "xml/graphml_test_support.h"

using namespace tabulink_testing;

namespace {

// What one write yields: the texts of both streams and the report of what the format could not
// hold. The partition is empty when the network needs none.
struct CWritten {
  std::string net;
  std::string partition;
  std::string leftBehind;
};

// Always offers a partition stream, so node sets do not count as left behind; whether anything is
// written to it stays the writer's decision.
CWritten written(const CNetwork& network) {
  std::ostringstream net;
  std::ostringstream partition;
  CLeftBehind leftBehind;
  writePajek(network, net, &partition, leftBehind);
  return {net.str(), partition.str(), leftBehind.text()};
}

// An empty partition text means none to the reader, so this serves networks with and without one.
CNetwork readBack(const CWritten& files) {
  CNetwork network;
  readPajekText(files.net, network, files.partition);
  return network;
}

CNetwork read(std::string_view text) {
  CNetwork network;
  readPajekText(text, network);
  return network;
}

// The labels exercise a space, quotes, UTF-8 and backslashes. The third event gets no id and so is
// written as "3", its number within its set, although it is vertex 5 of the file.
CNetwork twoModeNetwork() {
  CNetwork network;
  CGraph& graph = network.addGraph(CGraphDescriptor("agent", "event", ""), 2, 3);
  network.nodeSets[0].setNodeId(0, "ann lee");
  network.nodeSets[0].setNodeId(1, "say \"hi\"");
  // Split in two because a hex escape takes all hex digits that follow: the "a" would otherwise
  // become part of \xA7.
  network.nodeSets[1].setNodeId(0,
                                "\xC3\xA7"
                                "a");
  // The inner backslash stands before an "s" and is written single; the last one is doubled, or it
  // would escape the closing quote.
  network.nodeSets[1].setNodeId(1, "back\\slash\\");
  // Events are numbered after the 2 agents, so column 2 becomes vertex 3 + 2 = 5 and the line
  // reads "1 5 0.1".
  graph.setEdge(0, 2, CGraph::Edge(0.1f));
  graph.setEdge(1, 0, CGraph::Edge(3.0f));
  return network;
}

}  // namespace

TEST(PajekWriter, WritesVerticesWithQuotedLabelsAndEdgesWithShortestWeights) {
  const CWritten files = written(twoModeNetwork());
  EXPECT_EQ(files.net,
            "*Vertices 5 2\r\n"
            "1 \"ann lee\"\r\n"
            "2 \"say \\\"hi\\\"\"\r\n"
            "3 \"\xC3\xA7"
            "a\"\r\n"
            "4 \"back\\slash\\\\\"\r\n"
            "5 \"3\"\r\n"
            "*Arcs\r\n"
            "1 5 0.1\r\n"
            "2 3 3\r\n");
  EXPECT_EQ(files.partition, "");
  EXPECT_EQ(files.leftBehind, "");
}

// The two graphs join different pairs of node sets, so plain sections suffice and both graph ids
// are counted as left behind. The label "2" occurs in both sets; edges name vertices by number, so
// this does no harm.
TEST(PajekWriter, WritesNodeSetsToAPartitionAndCountsWhatItCannotHold) {
  const CWritten files = written(graphmlSampleNetwork());
  EXPECT_EQ(files.net,
            "*Network net\r\n"
            "*Vertices 5\r\n"
            "1 \"\xC3\xA4nne\"\r\n2 \"2\"\r\n3 \"3\"\r\n4 \"2\"\r\n5 \"weld&co\"\r\n"
            "*Edges\r\n"
            "1 2 2.5\r\n"
            "3 3 1\r\n"
            "*Arcs\r\n"
            "1 4 1\r\n"
            "3 5 0.5\r\n");
  EXPECT_EQ(files.partition, "% 1 agent\r\n% 2 knowledge\r\n*Vertices 5\r\n1\r\n1\r\n1\r\n2\r\n2\r\n");
  EXPECT_EQ(files.leftBehind, "3 node properties, 1 node title, 1 network property, 1 time period, 2 graph ids");
}

// Both graphs join agent to agent and could not be told apart without relations. The relation also
// carries the graph's id, so here the networks compare equal with their ids unchanged.
TEST(PajekWriter, GivesGraphsBetweenTheSameNodeSetsRelationsOfTheirOwn) {
  CNetwork network;
  network.addGraph(CGraphDescriptor("agent", "agent", "likes"), 2, 2).setEdge(0, 1, CGraph::Edge(1.0f));
  network.addGraph(CGraphDescriptor("agent", "agent", "say \"no\""), 2, 2).setEdge(1, 0, CGraph::Edge(2.0f));
  const CWritten files = written(network);
  EXPECT_EQ(files.net,
            "*Vertices 2\r\n1 \"1\"\r\n2 \"2\"\r\n"
            "*Arcs :1 \"likes\"\r\n1 2 1\r\n"
            "*Arcs :2 \"say \\\"no\\\"\"\r\n2 1 2\r\n");
  EXPECT_EQ(networkText(readBack(files)), networkText(network));
}

TEST(PajekReader, ReadsWhatItWritesAsTheSameNetwork) {
  for (const CNetwork& network : {graphmlSampleNetwork(), twoModeNetwork()}) {
    CNetwork expected = network;
    expected.id = network.id;
    const CNetwork back = readBack(written(network));
    // Graph ids other than the node classes stay behind when no relation needs them.
    for (CGraph& graph : expected.graphs) graph.descriptor.id = graph.descriptor.shortText();
    EXPECT_EQ(networkText(back), networkText(expected));
    // Compared separately because networkText does not show the network's id.
    EXPECT_EQ(back.id, network.id);
  }
}

TEST(PajekReader, ReadsTheSectionsOfOtherTools) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string expected;
  };
  // In the first case "1 2 3" under *arcslist gives the arcs 1 to 2 and 1 to 3, and vertex 3,
  // which has no line, is labelled by its number. In the relations case the edge 1 2 sets (0,1)
  // and (1,0) to 1, then the later arc "2 1 3" in the same relation overwrites (1,0) with 3. In
  // the turned edge, vertex 3 is the only column, so "3 1 2" lands in row 0, column 0 with weight
  // 2.
  const Case cases[] = {
      {"lists and comments, coordinates and edge options passed over",
       "% a comment\n*vertices 3\n 1 \"a\" 0.1 0.2 0.5 ic Red\n2 b\n*arcslist\n1 2 3\n*edgeslist\n3 3\n"
       "*Arcs\n2 1 4 c Blue\n",
       "set agent: a b 3\ngraph agent x agent : agent x agent directed 3x3: (0,1)=1 (0,2)=1 (1,0)=4 (2,2)=1\n"},
      {"a one-mode matrix, its zeros no edges", "*Vertices 2\r\n*Matrix\r\n0 2\r\n1.5 0\r\n",
       "set agent: 1 2\ngraph agent x agent : agent x agent directed 2x2: (0,1)=2 (1,0)=1.5\n"},
      {"a two-mode matrix of rows by columns", "*Vertices 3 1\n*Matrix\n0 7\n",
       "set agent: 1\nset event: 2 3\ngraph agent x event : agent x event directed 1x2: (0,1)=7\n"},
      {"undirected edges both ways, and numbered relations",
       "*Vertices 2\n*Edges :1 \"ties\"\n1 2\n*Edges :2\n2 2 5\n*Arcs :1\n2 1 3\n",
       "set agent: 1 2\ngraph agent x agent : ties directed 2x2: (0,1)=1 (1,0)=3\n"
       "graph agent x agent : relation 2 undirected 2x2: (1,1)=5\n"},
      {"a two-mode edge from the columns turned round", "*Vertices 3 2\n*Edges\n3 1 2\n",
       "set agent: 1 2\nset event: 3\ngraph agent x event : agent x event undirected 2x1: (0,0)=2\n"},
      {"other sections passed over", "*Network x y\n*Vertices 1\n*Partition p\n*Vertices 1\n1\n*Arcs\n",
       "set agent: 1\ngraph agent x agent : agent x agent directed 1x1: \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(networkText(read(c.text)), c.expected);
  }
  CNetwork network;
  // The three lines are *Partition, the *Vertices inside it and its "1". That inner *Vertices
  // belongs to the skipped section and is not refused as a second one.
  EXPECT_EQ(readPajekText("*Network x y\n*Vertices 1\n*Partition p\n*Vertices 1\n1\n", network), 3);
  EXPECT_EQ(network.id, "x y");
}

TEST(PajekReader, TakesTheNodeSetsOfAPartition) {
  const CNetwork network = read("*Vertices 3\n*Arcs\n1 2\n3 2 2\n");
  CNetwork withPartition;
  // Vertices 1 and 3 fall in class 1 and become rows 0 and 1; vertex 2 is the only task. The arc
  // "3 2 2" therefore becomes (1,0)=2. Class 1 has no comment line to name it and is called "class
  // 1".
  readPajekText("*Vertices 3\n*Arcs\n1 2\n3 2 2\n", withPartition, "% 2 task\n*Vertices 3\n1\n2\n1\n");
  EXPECT_EQ(networkText(withPartition),
            "set class 1: 1 3\nset task: 2\n"
            "graph class 1 x task : class 1 x task directed 2x1: (0,0)=1 (1,0)=2\n");
}

TEST(PajekReader, RefusesBadInputAndLeavesTheNetworkAsItWas) {
  struct Case {
    std::string_view text;
    const char* partition;
    const char* message;
  };
  const Case cases[] = {
      {"*Arcs\n1 2\n", "", "Invalid Pajek at line 1: the *Arcs section comes before *Vertices"},
      {"*Vertices x\n", "", "Invalid Pajek at line 1: the vertex count x is no number"},
      {"*Vertices 3 4\n", "", "Invalid Pajek at line 1: the first mode's count 4 is no number of 0 to 3"},
      {"*Vertices 2\n*Edges\n1 3\n", "",
       "Invalid Pajek at line 3: the edge names vertex 3, which the file does not have (it has 2 vertices)"},
      {"*Vertices 2\n*Edges\n1\n", "", "Invalid Pajek at line 3: the edge 1 has no second vertex"},
      {"*Vertices 2\n*Edges\n1 2 heavy\n", "", "Invalid Pajek at line 3: the weight heavy is no number"},
      {"*Vertices 2\n*Matrix\n0 1\n1\n", "", "Invalid Pajek at line 4: the matrix row has 1 values, not 2"},
      {"*Vertices 1\n*Matrix\n0\n0\n", "", "Invalid Pajek at line 4: the matrix has more than its 1 rows"},
      {"1 2\n", "", "Invalid Pajek at line 1: the line 1 2 stands in no section"},
      {"*Vertices 1\n*Vertices 1\n", "",
       "Invalid Pajek at line 2: a second *Vertices section; a file holds one network"},
      {"% nothing\n", "", "Invalid Pajek: the file holds no *Vertices section."},
      {"*Vertices 2\n", "*Vertices 3\n", "Invalid Pajek partition at line 1: it has 3 vertices, the network 2"},
      {"*Vertices 2\n", "*Vertices 2\n1\n", "Invalid Pajek partition: it gives 1 of its 2 vertices a class"},
  };
  for (const Case& c : cases) {
    // Starts from a filled network each time, so that a partial load or a cleared network would
    // show in the comparison below.
    CNetwork network = twoModeNetwork();
    EXPECT_NSP(readPajekText(c.text, network, c.partition), c.message);
    EXPECT_EQ(networkText(network), networkText(twoModeNetwork()));
  }
}

// Section names match in any case but only as whole words, so "*Verticesx" does not count.
TEST(PajekReader, KnowsAPajekFileByItsContent) {
  EXPECT_TRUE(isPajekText("% made by hand\r\n\r\n*Vertices 3\r\n"));
  EXPECT_TRUE(isPajekText("*network x\n"));
  EXPECT_FALSE(isPajekText("graph [\n"));
  EXPECT_FALSE(isPajekText("*Verticesx 3\n"));
  EXPECT_FALSE(isPajekText(""));
}

TEST(PajekFile, SavesThePartitionBesideItAndReadsItBack) {
  TempDir dir;
  CLeftBehind leftBehind;
  writePajekFile(graphmlSampleNetwork(), dir.file("net.net"), leftBehind);
  EXPECT_TRUE(std::filesystem::exists(dir.file("net.clu")));
  CNetwork network;
  readPajekFile(dir.file("net.net"), network);
  EXPECT_EQ(network.nodeSets.size(), 2u);
  EXPECT_EQ(network.nodeSets[1].typeName(), "knowledge");
  EXPECT_NSP(readPajekFile(dir.file("none.net"), network), "Could not open the file");
}

TEST(PajekWriter, KeepsTabsAndDeleteAndCountsLabelsWhoseLineBreaksItCannotHold) {
  CNetwork network = twoModeNetwork();
  // The network's id is counted together with the labels: with the two labels below that makes the
  // 3 reported. Each text counts once, even where "\r\n" turns into two replacement characters.
  network.id = "two\nlines";
  network.nodeSets[0].setNodeId(0, "tab\there\x7F");
  network.nodeSets[0].setNodeId(1, "cr\r\nlf");
  // Split because "c" is a hex digit and would be drawn into the escape.
  network.nodeSets[1].setNodeId(0,
                                "ctl\x01"
                                "char");
  const CWritten files = written(network);
  EXPECT_TRUE(
      files.net.starts_with("*Network two\xEF\xBF\xBDlines\r\n*Vertices 5 2\r\n1 \"tab\there\x7F\"\r\n"
                            "2 \"cr\xEF\xBF\xBD\xEF\xBF\xBDlf\"\r\n3 \"ctl\xEF\xBF\xBD"
                            "char\"\r\n"))
      << files.net;
  EXPECT_EQ(files.leftBehind, "3 labels with line breaks or control characters written with U+FFFD");
  EXPECT_EQ(readBack(files).nodeSets[0].node(0).id(), "tab\there\x7F");
}

TEST(PajekReader, KeepsNodeSetsWithoutNodesAndGraphsWithoutEdgesWhereTheyWere) {
  CNetwork network = graphmlSampleNetwork();
  // No vertex belongs to this set, so only its name line in the partition keeps it.
  network.addNodeSet(CNodeSetKey("location"), 0);
  // With no edges to show its node sets, this graph depends on the comment the writer puts under
  // its section header, here with the classes 2 and 2.
  network.addGraph(CGraphDescriptor("knowledge", "knowledge", "empty"), 2, 2);
  // A second graph from agent to knowledge forces relations, so all graph ids survive and the
  // expected network needs no adjusting.
  network.addGraph(CGraphDescriptor("agent", "knowledge", "also"), 3, 2).setEdge(0, 0, CGraph::Edge(1.0f));
  const CNetwork back = readBack(written(network));
  EXPECT_EQ(networkText(back), networkText(network));
}

// The second network needs no partition of its own, but the earlier one lists 5 vertices and would
// make the reader refuse the new file with its 2.
TEST(PajekFile, ReplacesAnEarlierPartitionThatWouldBeReadWithTheNewFile) {
  TempDir dir;
  CLeftBehind leftBehind;
  writePajekFile(graphmlSampleNetwork(), dir.file("net.net"), leftBehind);
  CNetwork oneSet;
  // The id equals the node classes, which is what the reader gives a graph without a relation.
  oneSet.addGraph(CGraphDescriptor("agent", "agent", "agent x agent"), 2, 2).setEdge(0, 1, CGraph::Edge(1.0f));
  writePajekFile(oneSet, dir.file("net.net"), leftBehind);
  CNetwork back;
  readPajekFile(dir.file("net.net"), back);
  EXPECT_EQ(networkText(back), networkText(oneSet));
}
