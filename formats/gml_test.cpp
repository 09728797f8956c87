/*
 * Checks the GML writer against exact text, the reader against files in the style of other tools
 * and against broken input, and the two together by reading back what was written. Networks are
 * compared in a text form made by shared helpers, and the round trips start from one sample
 * network that each test changes as it needs.
 */
#include "base/test_support.h"
#include "formats/gml_reader.h"
#include "formats/gml_writer.h"
#include "model/network_file_test_support.h"
#include "model/network_text_test_support.h"
#include "xml/graphml_test_support.h"

using namespace tabulink_testing;

namespace {

std::string written(const CNetwork& network, std::string* leftBehind = nullptr) {
  return writtenBy(writeGml, network, leftBehind);
}

CNetwork read(std::string_view text) { return readBy(readGmlText, text); }

}  // namespace

// Pins the whole output, down to spacing, key order and line ends. The id 2 occurs in both node
// sets, so both nodes get a label with their type in front and keep the bare id in a name key.
TEST(GmlWriter, WritesOneGraphWithEscapedStringsAndUniqueLabels) {
  CNetwork network = graphmlSampleNetwork();
  // A name with a blank, a value with both characters that have a named entity, and the euro sign,
  // whose three bytes become the single reference &#8364;.
  addProperty(network.nodeSets[0].node(0).editProperties(), "first name", CData("A \"q\" & \xE2\x82\xAC"));
  std::string leftBehind;
  EXPECT_EQ(written(network, &leftBehind),
            "graph [\r\n"
            "  directed 1\r\n"
            "  label \"net\"\r\n"
            "  timePeriod \"2024\"\r\n"
            "  tabulink_network \"nodeset&#9;agent&#9;&#10;nodeset&#9;knowledge&#9;&#10;"
            "graph&#9;agent&#9;&#9;agent&#9;&#9;friends&#9;undirected&#10;"
            "graph&#9;agent&#9;&#9;knowledge&#9;&#9;knows&#9;directed&#10;\"\r\n"
            "  _source \"survey\"\r\n"
            "  node [ id 0 label \"&#228;nne\" type \"agent\" title \"Anne <A>\" first_name \"A &quot;q&quot; &amp; "
            "&#8364;\" ]\r\n"
            "  node [ id 1 label \"agent:2\" name \"2\" type \"agent\" age 30 city \"K&#246;ln\" ]\r\n"
            "  node [ id 2 label \"3\" type \"agent\" age 41.5 ]\r\n"
            "  node [ id 3 label \"knowledge:2\" name \"2\" type \"knowledge\" ]\r\n"
            "  node [ id 4 label \"weld&amp;co\" type \"knowledge\" ]\r\n"
            "  edge [ source 0 target 1 weight 2.5 graph \"friends\" directed 0 ]\r\n"
            "  edge [ source 2 target 2 weight 1 graph \"friends\" directed 0 ]\r\n"
            "  edge [ source 0 target 3 weight 1 graph \"knows\" directed 1 ]\r\n"
            "  edge [ source 2 target 4 weight 0.5 graph \"knows\" directed 1 ]\r\n"
            "]\r\n");
  // The two are "first name", written as first_name, and the network property "source", written as
  // _source because edges use that key.
  EXPECT_EQ(leftBehind, "2 property names changed to GML keys");
}

TEST(GmlReader, ReadsWhatItWritesAsTheSameNetwork) {
  CNetwork network = graphmlSampleNetwork();
  // Quotes and a three-byte character, escaped on the way out and decoded on the way in.
  addProperty(network.nodeSets[0].node(0).editProperties(), "note", CData("say \"hi\" \xE6\x9D\x8E"));
  const CNetwork back = read(written(network));
  EXPECT_EQ(networkText(back), networkText(network));
  EXPECT_EQ(nodeDetailsOf(back), nodeDetailsOf(network));
  EXPECT_EQ(
      back.id + " " + back.timePeriod + " " + back.properties[0].name + "=" + back.properties[0].data.valueText(0),
      "net 2024 source=survey");
}

TEST(GmlReader, ReadsTheFilesOfOtherTools) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string expected;
  };
  // The networkx case numbers its nodes 5 and 7, which land at positions 0 and 1. Its edge is read
  // before node 7 is known, so it is placed only at the end of the text. In the Cytoscape case 1e2
  // has to arrive as 100.
  const Case cases[] = {
      {"igraph: a Creator, names, undirected by default, lists on their own lines",
       "Creator \"igraph\"\nVersion 1\ngraph\n[\n  node\n  [\n    id 0\n    name \"a b\"\n  ]\n"
       "  node [ id 1 name \"&#231;a\" ]\n  edge [ source 0 target 1 weight 2.5 ]\n]\n",
       "set agent: a b \xC3\xA7"
       "a\ngraph agent x agent : agent x agent undirected 2x2: (0,1)=2.5 (1,0)=2.5\n"},
      {"networkx: labels, directed, no weight, an edge before its node",
       "graph [\n  directed 1\n  node [ id 5 label \"x\" ]\n  edge [ source 5 target 7 ]\n  node [ id 7 label \"y\" "
       "]\n]\n",
       "set agent: x y\ngraph agent x agent : agent x agent directed 2x2: (0,1)=1\n"},
      {"Cytoscape: negative ids and graphics passed over",
       "# a comment\ngraph [ directed 1 node [ id -3 label \"n\" graphics [ x 1.0 y 2 ] ] "
       "edge [ source -3 target -3 weight 1e2 graphics [ width 2 ] ] ]",
       "set agent: n\ngraph agent x agent : agent x agent directed 1x1: (0,0)=100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(networkText(read(c.text)), c.expected);
  }
  CNetwork network;
  // One list in the node and one in the edge; an empty list counts as well.
  EXPECT_EQ(readGmlText("graph [ node [ id 1 graphics [ x 1 ] ] edge [ source 1 target 1 graphics [ ] ] ]", network),
            2);
}

TEST(GmlReader, RefusesBadInputAndLeavesTheNetworkAsItWas) {
  // Messages are compared in full, line number included. Errors about a node or an edge name the
  // line of its opening bracket, while the unclosed list is noticed only at the end of the text,
  // one line further down.
  const std::pair<std::string_view, const char*> cases[] = {
      {"graph [ node [ id 0 ]\n", "Invalid GML at line 2: a list without its closing ]"},
      {"graph [ node [ label \"a\" ] ]", "Invalid GML at line 1: a node without an id"},
      {"graph [\nnode [ id 1 ]\nnode [ id 1 ] ]", "Invalid GML at line 3: the node 1 is declared twice"},
      {"graph [ node [ id 1 ]\n edge [ source 1 target 4 ] ]",
       "Invalid GML at line 2: the edge's target 4 is no node of the graph"},
      {"graph [ edge [ target 4 ] ]", "Invalid GML at line 1: an edge without a source"},
      {"graph [ node [ id 1 ] edge [ source 1 target 1 weight \"heavy\" ] ]",
       "Invalid GML at line 1: the weight heavy is no number"},
      {"graph [ node [ id x1 ] ]", "Invalid GML at line 1: the value x1 is no number"},
      {"graph [ node [ id 1.5 ] ]", "Invalid GML at line 1: the node id 1.5 is no whole number"},
      {"graph [ label \"open ]", "Invalid GML at line 1: a string without its closing quote"},
      {"graph [ 12 ]", "Invalid GML at line 1: 12 stands where a key belongs"},
      {"Creator \"x\"", "Invalid GML: the document holds no graph."},
  };
  for (const auto& [text, message] : cases) {
    // A filled network for each case, so that a partial overwrite by a failed read would show.
    CNetwork network = graphmlSampleNetwork();
    EXPECT_NSP(readGmlText(text, network), message);
    EXPECT_EQ(networkText(network), networkText(graphmlSampleNetwork()));
  }
}

TEST(GmlReader, KnowsAGmlFileByItsContent) {
  EXPECT_TRUE(isGmlText("graph [\n"));
  // Comments, scalar keys and a line break before the bracket must not hide the graph.
  EXPECT_TRUE(isGmlText("# c\nCreator \"igraph version 0.10\"\nVersion 1\ngraph\n[\n"));
  EXPECT_FALSE(isGmlText("*Vertices 3\n"));
  // The word graph alone is not enough; a list has to follow it.
  EXPECT_FALSE(isGmlText("graph 1"));
  EXPECT_FALSE(isGmlText("<graphml>"));
}

TEST(GmlWriter, WritesTabsLineBreaksAndControlCharactersAsReferences) {
  CNetwork network = graphmlSampleNetwork();
  // A tab, both line end characters and a control character, which have to become &#9;, &#13;,
  // &#10; and &#1;.
  network.nodeSets[0].setNodeId(0, "tab\there\r\ntwo\x01");
  addProperty(network.nodeSets[0].node(2).editProperties(), "note", CData("a\nb"));
  const std::string text = written(network);
  EXPECT_NE(text.find("label \"tab&#9;here&#13;&#10;two&#1;\""), std::string::npos) << text;
  // The strings stand on one line in the file, but reading them has to bring back every line
  // break.
  const CNetwork back = read(text);
  EXPECT_EQ(networkText(back), networkText(network));
  EXPECT_EQ(nodeDetailsOf(back), nodeDetailsOf(network));
}

// The empty set has no node line and the empty graph no edge line, so only the tabulink_network
// string can bring them back and put them in their place.
TEST(GmlReader, KeepsNodeSetsWithoutNodesAndGraphsWithoutEdgesWhereTheyWere) {
  CNetwork network = graphmlSampleNetwork();
  network.addNodeSet(CNodeSetKey("location"), 0);
  network.addGraph(CGraphDescriptor("knowledge", "knowledge", "empty"), 2, 2);
  EXPECT_EQ(networkText(read(written(network))), networkText(network));
}
